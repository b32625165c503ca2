// SPDX-License-Identifier: GPL-3.0-or-later
// A small login form for the auto-type tests: a user name and a password field, Tab between them.
// Return in either writes what they hold (each followed by a line feed, UTF-8) to the file and ends.
// With a third argument, the password field's first character starts a second program, a window
// "Popup" that takes the focus: "managed" a window as any other, "override-redirect" one that the
// window manager does not know, which sets the X input focus itself and then keeps the form named
// the active window (_NET_ACTIVE_WINDOW), as a window manager does that does not follow the focus
// into windows it does not manage. Return in the popup writes what it holds (and a line feed) to
// <file>.popup and ends it.
// Usage: hv_login_form <file> <window title> [managed|override-redirect]
#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QProcess>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <xcb/xcb.h>

namespace {

// Keeps the window named the active one on the root window (_NET_ACTIVE_WINDOW), naming it
// again as soon as the window manager names another or none: on a connection and a thread of its
// own, so that the name comes back at once, however busy the window is.
void KeepActive(const QByteArray &displayName, xcb_window_t window)
{
    std::thread([displayName, window] {
        xcb_connection_t *connection = xcb_connect(displayName.constData(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char *name = "_NET_ACTIVE_WINDOW";
        auto *atomReply
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = atomReply ? atomReply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atomReply);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        for (;;) {
            auto *reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            const bool named = reply && xcb_get_property_value_length(reply) == 4
                && *static_cast<const xcb_window_t *>(xcb_get_property_value(reply)) == window;
            std::free(reply);
            if (!named)
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom, XCB_ATOM_WINDOW, 32, 1, &window);
            xcb_flush(connection);
            xcb_generic_event_t *event = xcb_wait_for_event(connection);
            if (!event)
                return;
            std::free(event);
        }
    }).detach();
}

void Record(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        QCoreApplication::exit(1);
    file.write(text.toUtf8());
    file.close();
    QCoreApplication::exit(0);
}

} // namespace

// The popup, a program of its own as a window that takes the focus from another program's is:
// a line that records what it got on Return. Over the form's window an override-redirect one keeps
// the form named the active window.
int Popup(const QString &path, bool overrideRedirect, xcb_window_t form)
{
    QLineEdit popup;
    popup.setWindowTitle(QStringLiteral("Popup"));
    if (overrideRedirect) {
        popup.setWindowFlags(Qt::Window | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint);
        KeepActive(qgetenv("DISPLAY"), form);
    }
    QObject::connect(&popup, &QLineEdit::returnPressed, [&] { Record(path, popup.text() + u'\n'); });
    popup.setGeometry(60, 60, 320, 40);
    popup.show();
    popup.activateWindow();
    return QApplication::exec();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[2], "--popup") == 0)
        return Popup(QString::fromLocal8Bit(argv[1]), qstrcmp(argv[3], "override-redirect") == 0,
                     xcb_window_t(QByteArray(argv[4]).toULong()));
    if (argc != 3 && argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(argv[2]));
    auto *layout = new QFormLayout(&window);
    auto *name = new QLineEdit;
    auto *password = new QLineEdit;
    layout->addRow(QStringLiteral("User name"), name);
    layout->addRow(QStringLiteral("Password"), password);
    const auto record = [&] { Record(path, name->text() + u'\n' + password->text() + u'\n'); };
    QObject::connect(name, &QLineEdit::returnPressed, record);
    QObject::connect(password, &QLineEdit::returnPressed, record);
    if (argc == 4) {
        const QString kind = QString::fromLatin1(argv[3]);
        QObject::connect(password, &QLineEdit::textChanged, [&, kind, started = false]() mutable {
            if (!std::exchange(started, true))
                QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                        {path + QStringLiteral(".popup"), QStringLiteral("--popup"), kind,
                                         QString::number(window.winId())});
        });
    }
    window.resize(320, 90);
    window.show();
    return app.exec();
}
