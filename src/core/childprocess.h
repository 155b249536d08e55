#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Starts program in process and waits for its start; false when it could not start
// (process.errorString() says why). The child ends with the program, even a killed one: on Linux
// the system kills it when the thread that started it ends, so it must be started from a thread
// that lives as long as the program (the interface thread); on Windows it runs in a job that the
// system closes with the program. A child that cannot be tied still runs.
bool StartTiedToProgram(QProcess &process, const QString &program, const QStringList &arguments);
