#pragma once

// A portable copy of the built program in a folder of its own, started as a user would.

#include "../portablesettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

#include <functional>

#include <sys/types.h>

// The processes the given one started, from the system's own record.
inline QList<pid_t> ChildrenOf(qint64 pid)
{
    QList<pid_t> children;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile file(tasks.next() + QStringLiteral("/children"));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &child : file.readAll().split(' '))
                if (!child.trimmed().isEmpty())
                    children << pid_t(child.trimmed().toLongLong());
    }
    return children;
}

class PortableCopy : public PortableSettings
{
public:
    explicit PortableCopy(const QString &folder) : PortableSettings(folder), m_folder(folder)
    {
        QDir().mkpath(folder);
        m_exe = folder + QStringLiteral("/tarsel");
        QFile::remove(m_exe);
        QFile::copy(QStringLiteral(TARSEL_EXE), m_exe);
    }

    QString exe() const { return m_exe; }
    QString folder() const { return m_folder; }

    // Started as a scheduler starts it: an environment of a few variables (home, path, language),
    // no display, dialogs as they are. Otherwise the test's environment, the offscreen platform
    // and dialogs that answer by themselves (see main.cpp).
    // TARSEL_E2E_SCHEDULED set in the test's environment: every start is a scheduler's unless
    // the test says otherwise, so the same tables check the run without a window.
    bool scheduled = qEnvironmentVariableIsSet("TARSEL_E2E_SCHEDULED");
    // Variables set (or, with an empty value, removed) in the program's environment.
    QMap<QString, QString> environment;
    // Runs in the started process just before the program: limits, another account.
    std::function<void()> childSetup;

    // The environment the program starts with.
    QProcessEnvironment programEnvironment() const
    {
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment env;
        if (scheduled) {
            for (const char *name : {"HOME", "LOGNAME", "USER", "LANG", "LC_ALL"})
                if (system.contains(QString::fromLatin1(name)))
                    env.insert(QString::fromLatin1(name), system.value(QString::fromLatin1(name)));
            env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        } else {
            env = system;
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("TARSEL_TEST_DIALOGS"), QStringLiteral("1"));
        }
        for (auto it = environment.begin(); it != environment.end(); ++it) {
            if (it.value().isEmpty())
                env.remove(it.key());
            else
                env.insert(it.key(), it.value());
        }
        return env;
    }

    void start(QProcess &process) const
    {
        process.setProcessEnvironment(programEnvironment());
        process.setWorkingDirectory(m_folder);
        if (childSetup)
            process.setChildProcessModifier(childSetup);
        process.start(m_exe, {});
    }

    // Runs the program to its end; false when it did not end by itself in time.
    bool run(int &exitCode, QString &errors, int timeoutMs = 120000) const
    {
        QProcess process;
        start(process);
        return waitForEnd(process, exitCode, errors, timeoutMs);
    }

    // The error output of an unattended run: its lines before the last, and the last, its summary.
    struct Report {
        QString errors;
        QStringList lines;
        QString summary;
    };
    // Runs the program to its end and splits its error output; false when it did not end by
    // itself in time or wrote nothing.
    bool runReport(int &exitCode, Report &report, int timeoutMs = 120000) const
    {
        if (!run(exitCode, report.errors, timeoutMs))
            return false;
        report.lines = report.errors.split(u'\n', Qt::SkipEmptyParts);
        if (report.lines.isEmpty())
            return false;
        report.summary = report.lines.takeLast();
        return true;
    }

    // Waits for a started program's end; false (and the program killed) when it did not end by
    // itself in time. exitCode is -1 for an end by a signal.
    static bool waitForEnd(QProcess &process, int &exitCode, QString &errors, int timeoutMs)
    {
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        errors = QString::fromUtf8(process.readAllStandardError());
        return true;
    }

private:
    QString m_folder;
    QString m_exe;
};
