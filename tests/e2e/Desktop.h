// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A virtual X display with a window manager, and the tools that drive windows on it.
class TDesktop
{
public:
    TDesktop();
    ~TDesktop();

    bool IsRunning() const { return FRunning; }
    QString Display() const { return FDisplay; }
    // The system's environment with DISPLAY naming this display.
    QProcessEnvironment Environment() const;
    // Starts the window manager again when it no longer answers; whether it answers now.
    bool EnsureWindowManager();

    // Runs a tool on the display; returns its standard output.
    QString Run(const QString &program, const QStringList &arguments, int timeoutMs = 10000) const;

    // The id of the visible window with exactly this caption, or an empty text after the timeout.
    QString WaitForWindow(const QString &caption, int timeoutMs = 10000) const;
    // The same for a caption that matches the regular expression.
    QString WaitForWindowMatching(const QString &pattern, int timeoutMs = 10000) const;
    bool WaitUntilGone(const QString &caption, int timeoutMs = 10000) const;
    QStringList VisibleCaptions() const;

    void Activate(const QString &window) const;
    QString ActiveWindow() const { return Run("xdotool", {"getactivewindow"}); }
    // Keys in xdotool's names ("Return", "ctrl+g", "Tab"), sent to the active window.
    void Keys(const QString &window, const QStringList &keys) const;
    void Type(const QString &window, const QString &text) const;
    // A click (or a double click, count 2) at x, y inside the window's client area.
    void Click(const QString &window, int x, int y, int count = 1) const;
    // The text of the clipboard or of the primary selection ("clipboard", "primary").
    QString Selection(const QString &which) const;
    // Puts the text on the clipboard, as another program copies it.
    void SetClipboard(const QString &text) const;
    // Closes the window with this caption the way its close box does.
    void Close(const QString &caption) const;
    void Screenshot(const QString &path) const;
    // Whether the window asks to stay above the others.
    bool IsAbove(const QString &window) const;

private:
    QString FDisplay;
    QProcess FServer;
    QProcess FWindowManager;
    bool FRunning = false;
};

// A copy of the program in a folder of its own, its files in a data folder of its own.
class TProgram
{
public:
    explicit TProgram(const TDesktop &desktop);
    ~TProgram();

    // The data folder, made private before the first start.
    QString Folder() const { return FFolder.filePath("data/hollyvane"); }
    QString IniPath() const { return Folder() + "/hollyvane.ini"; }
    QString KeyPath() const { return Folder() + "/hollyvane.dat"; }
    QString LockPath() const { return Folder() + "/hollyvane.lock"; }

    // A variable for the program's later runs, beside the display's environment.
    void SetEnvironment(const QString &name, const QString &value) { FEnvironment.insert(name, value); }
    // Starts one more run of the program; the calls below concern the latest one. A file-size
    // limit (bytes) makes every larger write of the run fail.
    void Start(const QStringList &arguments = {}, qint64 fileSizeLimit = 0);
    // The exit code, or -1 when the program did not end in time.
    int WaitForExit(int timeoutMs = 10000);
    QString Output();
    void Kill();
    // The process id of a run, counted from 0 in the order of the starts.
    qint64 ProcessId(int run) const { return FProcesses.at(run)->processId(); }
    void Signal(int signo);

private:
    QProcess &Latest() { return *FProcesses.back(); }

    const TDesktop &FDesktop;
    QTemporaryDir FFolder;
    QProcessEnvironment FEnvironment;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};
