#pragma once

// A desktop of the tests' own: a virtual X server (Xvfb) with a window manager (openbox), and the
// keys a person types there (xdotool), while the object lives.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

class VirtualDesktop
{
public:
    VirtualDesktop() = default;
    ~VirtualDesktop()
    {
        for (QProcess *process : {&m_windowManager, &m_server}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }
    VirtualDesktop(const VirtualDesktop &) = delete;
    VirtualDesktop &operator=(const VirtualDesktop &) = delete;

    // Starts the server and the window manager; false with the reason in error() otherwise.
    bool start()
    {
        for (const char *tool : {"Xvfb", "openbox", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                m_error = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
                return false;
            }
        }
        // The server picks a free display and writes its number on its output.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
        if (number.isEmpty()) {
            m_error = QStringLiteral("Xvfb gave no display");
            return false;
        }
        m_display = u':' + number;
        m_windowManager.setProcessEnvironment(environment());
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The window manager is there once it answers for the desktops it manages.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (xdotool({QStringLiteral("get_num_desktops")}) == 0)
                return true;
            if (m_windowManager.waitForFinished(100))
                break;
        }
        m_error = QStringLiteral("openbox did not start");
        return false;
    }

    QString error() const { return m_error; }
    QString display() const { return m_display; }

    // Types keys (xdotool's names: "Escape", "alt+o") into the visible window of the program
    // started as pid, once it shows, a little apart as a person types, through the server's
    // keyboard (the window may close on the last key); the exit code of xdotool.
    int typeInto(qint64 pid, const QStringList &keys) const
    {
        const int activated = xdotool(
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
             QStringLiteral("."), QStringLiteral("windowactivate"), QStringLiteral("--sync")});
        if (activated != 0)
            return activated;
        return xdotool(
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("200")} +
            keys);
    }

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        return env;
    }

    int xdotool(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished();
            return -1;
        }
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_error;
};
