// Folder fields and shell links: opening the folders, the folder shortcuts, notes, help pages and
// exclusions.

#include "gui/mainwindow.h"

#include "core/environment.h"
#include "gui/exclusionswindow.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/shellopen.h"

#include <QFileInfo>

namespace Texts = MainWindowTexts;

void TForm1::openFolderField(FolderField *field, const QString &failureText)
{
    // The message says what it says: nothing is there. A folder or a file is opened as the
    // desktop opens it, and a desktop that cannot open it tells why.
    if (!FolderExists(field->text()) && !QFileInfo(field->text()).isFile()) {
        Messages::show(this, Messages::Plain, failureText + field->text());
        return;
    }
    ShellOpen(field->text());
}

void TForm1::Open_SourceExecute()
{
    openFolderField(DirSOURCE, Texts::SourceOpenFailed);
}

void TForm1::Open_CibleExecute()
{
    openFolderField(DirCIBLE, Texts::TargetOpenFailed);
}

void TForm1::exclureExecute()
{
    if (Form_exclu)
        Form_exclu->exec();
}

void TForm1::NotesExecute()
{
    // The notes live beside the settings; a missing notes file is made empty first, as an
    // editor offers to.
    RunUnguarded(this, [] {
        const QString notes = NotesFileName();
        CreateEmptyFileIfMissing(notes);
        OpenInTextEditor(notes);
    });
}

void TForm1::APropos1Click()
{
    RunUnguarded(this, [this] {
        Messages::show(this, Messages::Information, Texts::About + VersionAndDate());
    });
}

void TForm1::Cherchesilexisteunenouvelleversion1Click()
{
    ShellOpen(Texts::ProductPage);
}

void TForm1::B2Click()
{
    DirSOURCE->setText(DesktopFolder());
}

void TForm1::MesDocuments1Click()
{
    DirSOURCE->setText(MyDocumentsFolder());
}

void TForm1::Kelvra1Click()
{
    DirSOURCE->setText(Texts::KelvraFolder);
}

void TForm1::Bureau1Click()
{
    DirCIBLE->setText(DesktopFolder());
}

void TForm1::MesDocuments2Click()
{
    DirCIBLE->setText(MyDocumentsFolder());
}

void TForm1::DropBox1Click()
{
    DirCIBLE->setText(UserProfileFolder() + Texts::DropboxName);
}
