#include "gui/filedialogs.h"

#include "gui/dialogseams.h"
#include "gui/mainwindow_texts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMimeDatabase>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace
{

// The folder picker records the folder it starts in, the file-open dialog its setup.
DialogSeam<QString, QString> folderSeam;
DialogSeam<QString, OpenFileSetup> fileSeam;

// The columns of Qt's file list.
enum Column { NameColumn, SizeColumn, KindColumn, DateColumn };

// Qt's file list writes sizes and dates in the system's language and names folders in English
// whatever the translations: this model writes them in French over it.
class FrenchFileList : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == NameColumn)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        const QLocale french(QLocale::French, QLocale::France);
        switch (index.column()) {
        case SizeColumn:
            return files->isDir(file) ? QString() : french.formattedDataSize(files->size(file));
        case KindColumn:
            return files->isDir(file) ? MainWindowTexts::FolderKind
                                      : QIdentityProxyModel::data(index, role);
        case DateColumn:
            return french.toString(files->lastModified(file), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// The list's columns are wide enough for their captions and for a large size and a date; the
// names take the rest of the list's width, so every column shows without scrolling.
void WidenColumns(QFileDialog *dialog)
{
    auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView *header = list->header();
    const QFontMetrics metrics(list->font());
    const int room = 2 * metrics.averageCharWidth();
    const QLocale french(QLocale::French, QLocale::France);
    const QString widest[] = {
        QString(), french.formattedDataSize(Q_INT64_C(999) << 30),
        // The kind of a text file, as the desktop's file types name it in French.
        QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment(),
        french.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat)};
    for (const int column : {SizeColumn, KindColumn, DateColumn})
        header->resizeSection(
            column, std::max({header->sectionSize(column), header->sectionSizeHint(column),
                              metrics.horizontalAdvance(widest[column]) + room}));
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
}

// Qt's own dialog on every desktop: it speaks the program's French, where a desktop's picker
// speaks the desktop's language. It fits on its screen with the window manager's title bar, also
// on a small screen or at a large scale.
void SpeakFrench(QFileDialog *dialog, QWidget *parent)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new FrenchFileList(dialog));
    WidenColumns(dialog);
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const int titleBar = 2 * dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const QSize room = screen->availableSize() - QSize(titleBar / 2, titleBar);
        dialog->resize(dialog->sizeHint().boundedTo(room).expandedTo(dialog->minimumSizeHint()));
    }
}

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
    SpeakFrench(dialog.get(), parent);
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
    SpeakFrench(dialog.get(), parent);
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
