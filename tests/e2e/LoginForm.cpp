// SPDX-License-Identifier: GPL-3.0-or-later
// A small login form for the auto-type tests: a user name and a password field, Tab between them.
// Return in either writes what they hold (each followed by a line feed, UTF-8) to the file and ends.
// Usage: hv_login_form <file> <window title>
#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(argv[2]));
    auto *layout = new QFormLayout(&window);
    auto *name = new QLineEdit;
    auto *password = new QLineEdit;
    layout->addRow(QStringLiteral("User name"), name);
    layout->addRow(QStringLiteral("Password"), password);
    const auto record = [&] {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            QCoreApplication::exit(1);
        file.write((name->text() + u'\n' + password->text() + u'\n').toUtf8());
        file.close();
        QCoreApplication::exit(0);
    };
    QObject::connect(name, &QLineEdit::returnPressed, record);
    QObject::connect(password, &QLineEdit::returnPressed, record);
    window.resize(320, 90);
    window.show();
    return app.exec();
}
