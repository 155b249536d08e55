#include "run/processrunner.h"

#include "core/childprocess.h"
#include "core/error.h"

namespace
{

// How long a child asked to end may take to clean up before it is killed.
constexpr int StopPatienceMs = 3000;

} // namespace

ProcessRunner::ProcessRunner(QObject *parent) : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ProcessRunner::readOutput);
    connect(&m_process, &QProcess::finished, this, &ProcessRunner::processFinished);
}

ProcessRunner::~ProcessRunner()
{
    m_process.disconnect(this);
    if (isRunning())
        m_process.waitForFinished(-1);
}

void ProcessRunner::start(const QString &program, const QStringList &arguments,
                          const QByteArray &standardInput, const QProcessEnvironment &environment)
{
    if (isRunning())
        throw TarselError(QStringLiteral("Cannot perform this operation when process is running"));
    // A child that asks for input without being given any reads its end at once, instead of
    // waiting for ever. An empty file name gives the child a pipe.
    m_process.setStandardInputFile(standardInput.isEmpty() ? QProcess::nullDevice() : QString());
    m_process.setProcessEnvironment(environment);
    // The child ends with the program, even a killed one.
    if (!StartTiedToProgram(m_process, program, arguments))
        throw TarselError(m_process.errorString());
    if (!standardInput.isEmpty()) {
        m_process.write(standardInput);
        m_process.closeWriteChannel();
    }
}

bool ProcessRunner::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

int ProcessRunner::endSignal() const
{
    return m_process.exitStatus() == QProcess::CrashExit ? m_process.exitCode() : 0;
}

void ProcessRunner::waitForFinished()
{
    if (isRunning())
        m_process.waitForFinished(-1);
}

void ProcessRunner::stop()
{
    if (!isRunning())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(StopPatienceMs)) {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
}

void ProcessRunner::readOutput()
{
    deliver(m_cutter.feed(m_process.readAllStandardOutput()));
}

void ProcessRunner::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QByteArray rest = m_process.readAllStandardOutput();
    if (!rest.isEmpty())
        deliver(m_cutter.feed(rest));
    deliver(m_cutter.finish());
    emit terminated(exitStatus == QProcess::NormalExit ? exitCode : -1);
}

void ProcessRunner::deliver(const QStringList &pieces)
{
    for (const QString &piece : pieces)
        emit read(piece);
}
