// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

namespace {

// Runs an X server and a window manager as child processes, works the windows on that display with
// command-line tools, and runs the program under test there from a copy. Window actions go through
// Run, which gives a tool the display's environment and returns its trimmed output; a tool that
// fails to start looks like an empty answer. Waiting is polling: WaitFor tests the condition
// before the clock, so it is tested at least once, and a slow test can overrun the limit. TProgram
// holds a reference to the display and asks it for the environment at each start, so the display
// must outlive it.
template<typename Predicate>
bool WaitFor(Predicate done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TDesktop::TDesktop()
{
    // The server picks a free display itself and writes its number to standard output: two
    // displays started at once never share a number. What the server and the window manager
    // print goes to log files: a full pipe that nobody reads would stop them.
    FServer.setStandardErrorFile(QDir::current().filePath("e2e-xvfb.log"));
    FServer.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    QByteArray number;
    WaitFor(
        [&] {
            // No event loop runs here, so this call is what takes in the server's output and
            // notices its exit. The number may come in pieces; the line feed marks its end.
            FServer.waitForReadyRead(100);
            number += FServer.readAllStandardOutput();
            return number.endsWith('\n') || FServer.state() == QProcess::NotRunning;
        },
        10000);
    // A server that ended early or printed nothing within the time leaves FDisplay empty and no
    // window manager started. Otherwise "7" and a line feed become ":7".
    FRunning = FServer.state() == QProcess::Running && !number.trimmed().isEmpty();
    if (!FRunning)
        return;
    FDisplay = ":" + QString::fromLatin1(number.trimmed());
    EnsureWindowManager();
}

bool TDesktop::EnsureWindowManager()
{
    const auto answers = [&] { return Run("wmctrl", {"-m"}).contains("Openbox"); };
    // On the first call nothing runs yet, so the tool is not asked and the kill below has nothing
    // to do.
    if (FWindowManager.state() == QProcess::Running && answers())
        return true;
    FWindowManager.kill();
    // QProcess refuses to start while its old process is still running, hence the wait.
    FWindowManager.waitForFinished(3000);
    FWindowManager.setProcessEnvironment(Environment());
    // Both streams go to one file: appending keeps them from overwriting each other and keeps the
    // log of an earlier start.
    FWindowManager.setStandardOutputFile(QDir::current().filePath("e2e-openbox.log"), QIODevice::Append);
    FWindowManager.setStandardErrorFile(QDir::current().filePath("e2e-openbox.log"), QIODevice::Append);
    FWindowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
    FWindowManager.waitForStarted(5000);
    // The window manager is up once it answers for the root window.
    return WaitFor(answers, 15000);
}

TDesktop::~TDesktop()
{
    // The window manager goes first, while the server it is connected to still runs. Each has 3
    // seconds to end by itself before it is killed.
    for (QProcess *process : {&FWindowManager, &FServer}) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

QProcessEnvironment TDesktop::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", FDisplay);
    return env;
}

QString TDesktop::Run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(program, arguments);
    // A tool that takes too long is killed, and what it printed until then is still returned. The
    // exit code is not reported, so callers judge by the text.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString TDesktop::WaitForWindow(const QString &caption, int timeoutMs) const
{
    // The caption is escaped because xdotool reads it as a regular expression, and anchored so
    // that "Vault" does not find "Vault settings".
    return WaitForWindowMatching("^" + QRegularExpression::escape(caption) + "$", timeoutMs);
}

QString TDesktop::WaitForWindowMatching(const QString &pattern, int timeoutMs) const
{
    QString id;
    WaitFor(
        [&] {
            // xdotool prints one id per line; of several matching windows the first is taken.
            id = Run("xdotool", {"search", "--onlyvisible", "--name", pattern}).section(u'\n', 0, 0);
            return !id.isEmpty();
        },
        timeoutMs);
    if (!id.isEmpty())
        QThread::msleep(150); // let the window take its first keys and clicks
    return id;
}

bool TDesktop::WaitUntilGone(const QString &caption, int timeoutMs) const
{
    return WaitFor([&] { return !VisibleCaptions().contains(caption); }, timeoutMs);
}

QStringList TDesktop::VisibleCaptions() const
{
    QStringList captions;
    // wmctrl pads the desktop number to two places, so "0x02200003  0 host My vault" has an empty
    // section 1, and the title starts at section 4. The section runs to the end of the line, which
    // keeps the spaces in the title.
    for (const QString &line : Run("wmctrl", {"-l"}).split(u'\n', Qt::SkipEmptyParts))
        captions.append(line.section(u' ', 4).trimmed());
    return captions;
}

void TDesktop::Activate(const QString &window) const
{
    // With --sync xdotool returns only once the window is active, so input sent next does not go
    // to the window before it.
    Run("xdotool", {"windowactivate", "--sync", window});
}

void TDesktop::Keys(const QString &window, const QStringList &keys) const
{
    Activate(window);
    // No window is named here, so the keys go to whichever has the focus: Activate has to come
    // first.
    Run("xdotool", QStringList{"key", "--clearmodifiers", "--delay", "60"} + keys);
}

void TDesktop::Type(const QString &window, const QString &text) const
{
    Activate(window);
    // At 20 ms a character the 30 seconds are enough for at most some 1500 characters; the default
    // limit would cut off at about 500.
    Run("xdotool", {"type", "--delay", "20", text}, 30000);
}

void TDesktop::Click(const QString &window, int x, int y, int count) const
{
    Activate(window);
    Run("xdotool", {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "--repeat",
                    QString::number(count), "1"});
    // xdotool returns when the click is sent, not when the window has handled it.
    QThread::msleep(100);
}

QString TDesktop::Selection(const QString &which) const
{
    // Run trims the text, so blanks and line feeds at its ends are not seen by the caller.
    return Run("xclip", {"-o", "-selection", which});
}

void TDesktop::SetClipboard(const QString &text) const
{
    // xclip reads the text, then serves it from the background until another program copies.
    QProcess process;
    process.setProcessEnvironment(Environment());
    // The xclip that stays in the background keeps its output channels; with the null device it
    // holds no pipe of this process.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("xclip"), {"-i", "-selection", "clipboard"});
    process.write(text.toUtf8());
    // xclip reads up to the end of its input, so it takes the clipboard only after the channel is
    // closed.
    process.closeWriteChannel();
    process.waitForFinished(5000);
}

void TDesktop::Close(const QString &caption) const
{
    // wmctrl looks for the caption anywhere in a title, whatever the case, and closes the first
    // window that fits.
    Run("wmctrl", {"-c", caption});
}

bool TDesktop::IsAbove(const QString &window) const
{
    return Run("xprop", {"-id", window, "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE");
}

void TDesktop::Screenshot(const QString &path) const
{
    Run("import", {"-window", "root", path});
}

TProgram::TProgram(const TDesktop &desktop) : FDesktop(desktop)
{
    // The copy's folder can be written by its group, so it is no per-user install, whoever runs
    // the test: the files go to the data folder under XDG_DATA_HOME, as for an installed program.
    const auto privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QDir().mkpath(FFolder.filePath("app"));
    QFile::setPermissions(FFolder.filePath("app"),
                          privateMode | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    // QFile::copy takes the permissions along, so the copy can be executed.
    QFile::copy(QStringLiteral(HOLLYVANE_EXE), FFolder.filePath("app/hollyvane"));
    QDir().mkpath(Folder());
    QFile::setPermissions(Folder(), privateMode);
}

TProgram::~TProgram()
{
    // The processes end here, before the members are destroyed and the temporary folder is removed
    // with the files they use.
    for (const auto &process : FProcesses) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

void TProgram::Start(const QStringList &arguments, qint64 fileSizeLimit)
{
    auto process = std::make_unique<QProcess>();
    if (fileSizeLimit > 0) {
        // The modifier runs in the child before the program is loaded, so the limit does not touch
        // the test's own process.
        process->setChildProcessModifier([fileSizeLimit] {
            rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    process->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = FDesktop.Environment();
    // A platform chosen for the test process, such as offscreen, would keep the program's windows
    // off this display.
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_CONFIG_HOME", FFolder.filePath("config")); // the window's settings, for this program's runs
    env.insert("XDG_DATA_HOME", FFolder.filePath("data"));
    // Inserted last, so a variable from SetEnvironment wins over the ones above.
    env.insert(FEnvironment);
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(QDir::tempPath()); // the files follow the executable, not the working folder
    process->start(FFolder.filePath("app/hollyvane"), arguments);
    process->waitForStarted(5000);
    FProcesses.push_back(std::move(process));
}

int TProgram::WaitForExit(int timeoutMs)
{
    if (!Latest().waitForFinished(timeoutMs))
        return -1; // left running for the screenshot of a failed test; the end of the test kills it
    // A run ended by a signal gives -1 too: its exit code has no meaning.
    return Latest().exitStatus() == QProcess::NormalExit ? Latest().exitCode() : -1;
}

QString TProgram::Output()
{
    QString output;
    // Reading empties the buffers: a second call returns only what came since. The runs follow
    // each other in the order of their starts, not of their lines.
    for (const auto &process : FProcesses)
        output += QString::fromLocal8Bit(process->readAll());
    return output;
}

// Only for a latest run that is still alive: processId is 0 after its end, and kill with 0 reaches
// the caller's own process group.
void TProgram::Signal(int signo)
{
    ::kill(pid_t(Latest().processId()), signo);
}

void TProgram::Kill()
{
    Latest().kill();
    Latest().waitForFinished(3000);
}
