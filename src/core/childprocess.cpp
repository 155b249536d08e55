/*
 * Starts a child tied to this program: from inside the child before it runs, or by its id on
 * Windows.
 */
#include "core/childprocess.h"

#include "core/platform/platform.h"

#include <QCoreApplication>

bool StartTiedToProgram(QProcess &process, const QString &program, const QStringList &arguments)
{
#ifndef Q_OS_WIN
    const qint64 parent = QCoreApplication::applicationPid();
    process.setChildProcessModifier([parent] { platform::EndWithParent(parent); });
#endif
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return false;
#ifdef Q_OS_WIN
    // A failed tie is ignored: the child keeps running.
    static_cast<void>(platform::EndWithThisProcess(process.processId()));
#endif
    return true;
}
