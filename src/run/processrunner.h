#pragma once

#include "core/archive.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// Runs one console child at a time, hidden, with its standard output and standard
// error merged. Its standard input holds the bytes given to start and then ends; without
// bytes it ends at once. The output arrives in pieces cut by OutputCutter, through the event
// queue, and the end follows the last piece. The child ends with the program, however the
// program ends, a kill included.
class ProcessRunner : public QObject
{
    Q_OBJECT
public:
    explicit ProcessRunner(QObject *parent = nullptr);
    // Waits for a running child, without delivering its output any more.
    ~ProcessRunner() override;

    // The program and arguments go to the child as they are, without a shell, and
    // standardInput through a pipe that is closed once written; the child runs in environment.
    // Throws TarselError when a child still runs, or with the system's text when the program
    // cannot be started.
    void start(const QString &program, const QStringList &arguments,
               const QByteArray &standardInput = QByteArray(),
               const QProcessEnvironment &environment =
                   QProcessEnvironment(QProcessEnvironment::InheritFromParent));
    bool isRunning() const;
    // The signal that ended the last child; 0 when it ended by itself.
    int endSignal() const;
    // Blocks until the running child has ended and its output and end were delivered.
    void waitForFinished();
    // Asks a running child to end (SIGTERM on POSIX), kills it when it is still there a few
    // seconds later, and blocks until its output and end were delivered.
    void stop();

signals:
    void read(const QString &text);
    // A child that crashed reports -1, which no 7-Zip code uses.
    void terminated(int exitCode);

private:
    void readOutput();
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void deliver(const QStringList &pieces);

    QProcess m_process;
    OutputCutter m_cutter;
};
