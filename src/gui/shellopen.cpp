#include "gui/shellopen.h"

#include "gui/dialogseams.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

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

} // namespace

bool ShellOpen(const QString &target)
{
    if (seam.testMode()) {
        seam.record(target);
        return seam.nextAnswer(false);
    }
    return QDesktopServices::openUrl(urlOf(target));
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
