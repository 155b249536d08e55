#include "gui/filedialogs.h"

#include "gui/dialogseams.h"
#include "gui/unattended.h"

#include <QFileDialog>

namespace
{

// The folder picker records the folder it starts in, the file-open dialog its setup.
DialogSeam<QString, QString> folderSeam;
DialogSeam<QString, OpenFileSetup> fileSeam;

} // namespace

QString FileDialogs::chooseFolder(QWidget *parent, const QString &startFolder)
{
    if (Unattended::active())
        return QString();
    if (folderSeam.testMode()) {
        folderSeam.record(startFolder);
        return folderSeam.nextAnswer(QString());
    }
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder);
}

QString FileDialogs::openFile(QWidget *parent, const OpenFileSetup &setup)
{
    if (fileSeam.testMode())
        fileSeam.record(setup);
    if (Unattended::active()) {
        Unattended::report(setup.title);
        return QString();
    }
    if (fileSeam.testMode())
        return fileSeam.nextAnswer(QString());
    QFileDialog dialog(parent, setup.title, setup.initialFolder, setup.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(setup.defaultSuffix);
    dialog.selectFile(setup.proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void FileDialogs::setTestMode(bool on)
{
    folderSeam.setTestMode(on);
    fileSeam.setTestMode(on);
}

void FileDialogs::setNextFolder(const QString &folder)
{
    folderSeam.queueAnswer(folder);
}

void FileDialogs::setNextFile(const QString &file)
{
    fileSeam.queueAnswer(file);
}

OpenFileSetup FileDialogs::lastOpenFileSetup()
{
    const QList<OpenFileSetup> setups = fileSeam.records();
    return setups.isEmpty() ? OpenFileSetup() : setups.last();
}
