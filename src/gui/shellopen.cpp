#include "gui/shellopen.h"

#include "gui/dialogseams.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace
{

DialogSeam<bool, QString> seam;
// A desktop without any opener is told so once per run of the program.
bool openerMissingShown = false;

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

} // namespace

bool ShellOpen(const QString &target)
{
    bool opened = false;
    if (seam.testMode()) {
        seam.record(target);
        opened = seam.nextAnswer(false);
    } else {
        opened = QDesktopServices::openUrl(urlOf(target));
    }
    // The desktop opens what exists through its opener (xdg-open); a refusal means it has none.
    if (!opened && !openerMissingShown) {
        openerMissingShown = true;
        Messages::show(QApplication::activeWindow(), Messages::Warning,
                       MainWindowTexts::OpenerMissing);
    }
    return opened;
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
    openerMissingShown = false;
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
