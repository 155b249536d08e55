#include "gui/shellopen.h"

#include "gui/dialogseams.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace Texts = MainWindowTexts;

namespace
{

DialogSeam<bool, QString> seam;

// A path is opened as a local file; a one-letter scheme is a drive letter, not a scheme.
QUrl urlOf(const QString &target)
{
    if (!QDir::isAbsolutePath(target)) {
        const QUrl url(target);
        if (url.scheme().size() > 1)
            return url;
    }
    return QUrl::fromLocalFile(target);
}

void tellFailure(const QString &target, const QString &reason)
{
    Messages::show(QApplication::activeWindow(), Messages::Warning,
                   Texts::OpenFailed.arg(target, reason));
}

#ifndef Q_OS_WIN
// What xdg-open's exit codes mean.
QString openerEndReason(int code)
{
    switch (code) {
    case 1:
        return Texts::OpenerSyntaxError;
    case 2:
        return Texts::OpenerFileMissing;
    case 3:
        return Texts::OpenerToolMissing;
    case 4:
        return Texts::OpenerActionFailed;
    default:
        return Texts::OpenerEnded.arg(code);
    }
}

// The desktop's opener runs on its own: its end is told when it fails. QDesktopServices starts
// it detached and never learns how it ended.
bool openWithOpener(const QString &target, const QUrl &url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        tellFailure(target, Texts::OpenerMissing);
        return false;
    }
    // Without a parent: an opener still running when the program ends is left running, with
    // what it opened.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, target](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::CrashExit)
                             tellFailure(target, Texts::OpenerCrashed);
                         else if (code != 0)
                             tellFailure(target, openerEndReason(code));
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        tellFailure(target, Texts::OpenerNotStarted.arg(opener));
        return false;
    }
    return true;
}
#endif

} // namespace

bool ShellOpen(const QString &target)
{
    if (seam.testMode()) {
        seam.record(target);
        const bool opened = seam.nextAnswer(false);
        if (!opened)
            tellFailure(target, Texts::DesktopRefused);
        return opened;
    }
#ifdef Q_OS_WIN
    // The shell's own verb (ShellExecute), which answers at once.
    if (QDesktopServices::openUrl(urlOf(target)))
        return true;
    tellFailure(target, Texts::DesktopRefused);
    return false;
#else
    return openWithOpener(target, urlOf(target));
#endif
}

bool OpenInTextEditor(const QString &file)
{
#ifdef Q_OS_WIN
    if (!seam.testMode() &&
        QProcess::startDetached(QStringLiteral("notepad.exe"), {QDir::toNativeSeparators(file)}))
        return true;
#endif
    return ShellOpen(file);
}

void ShellOpenSeam::setTestMode(bool on)
{
    seam.setTestMode(on);
}

void ShellOpenSeam::setNextResult(bool ok)
{
    seam.queueAnswer(ok);
}

QStringList ShellOpenSeam::opened()
{
    return seam.records();
}

void ShellOpenSeam::clear()
{
    seam.clearRecords();
}
