#include "gui/filedialogs.h"

#include "gui/dialogseams.h"
#include "gui/mainwindow_texts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>

namespace
{

// The folder picker records the folder it starts in, the file-open dialog its setup.
DialogSeam<QString, QString> folderSeam;
DialogSeam<QString, OpenFileSetup> fileSeam;

} // namespace

QString FileDialogs::chooseFolder(QWidget *parent, const QString &startFolder)
{
    if (DialogsUnattended())
        return QString();
    if (folderSeam.testMode()) {
        folderSeam.record(startFolder);
        return folderSeam.nextAnswer(QString());
    }
    const std::unique_ptr<QFileDialog> dialog = folderDialog(parent, startFolder);
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    return dialog->selectedFiles().value(0);
}

std::unique_ptr<QFileDialog> FileDialogs::folderDialog(QWidget *parent, const QString &startFolder)
{
    auto dialog =
        std::make_unique<QFileDialog>(parent, MainWindowTexts::FolderPickerTitle, startFolder);
    // Qt's own dialog on every desktop: it speaks the program's French, where a desktop's picker
    // speaks the desktop's language.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A folder is chosen whatever its files: the picker shows no filter.
    for (const char *name : {"fileTypeCombo", "fileTypeLabel"})
        if (QWidget *filter = dialog->findChild<QWidget *>(QString::fromLatin1(name)))
            filter->hide();
    return dialog;
}

std::unique_ptr<QFileDialog> FileDialogs::fileDialog(QWidget *parent, const OpenFileSetup &setup)
{
    auto dialog =
        std::make_unique<QFileDialog>(parent, setup.title, setup.initialFolder, setup.filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(setup.defaultSuffix);
    dialog->selectFile(setup.proposedName);
    return dialog;
}

QString FileDialogs::openFile(QWidget *parent, const OpenFileSetup &setup)
{
    if (fileSeam.testMode())
        fileSeam.record(setup);
    if (const auto &report = DialogsUnattended()) {
        report(setup.title);
        return QString();
    }
    if (fileSeam.testMode())
        return fileSeam.nextAnswer(QString());
    const std::unique_ptr<QFileDialog> dialog = fileDialog(parent, setup);
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    return dialog->selectedFiles().value(0);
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
