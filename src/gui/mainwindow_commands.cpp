// The command table of the main window: name, caption, icon, shortcut and handler of each command.

#include "gui/mainwindow.h"

#include "gui/mainwindow_texts.h"
#include "gui/style.h"

#include <QAction>

namespace Texts = MainWindowTexts;

namespace
{

// One row of the command table. A command without a handler disables itself.
struct Command {
    // Pointer to the TForm1 field that receives the built action; the loop assigns it through
    // this->*member, so that field holds no action until buildCommands has run.
    QAction *TForm1::*member;
    // Object name of the action, read as Latin-1, e.g. "DO_ZIP"; it matches the field's name in
    // every row.
    const char *name;
    // Caption held by reference and read only while the table is walked; the QAction takes its own
    // copy.
    const QString &caption;
    Icon icon;
    // An empty sequence, written {}, leaves the action without a shortcut.
    QKeySequence shortcut;
    // Slot connected to triggered; nullptr, as for opt_Delai, disables the action instead.
    void (TForm1::*handler)();
    // Status tip; empty in every row but DO_ZIP's, which shows Texts::ZipHint.
    QString hint;
};

} // namespace

// Makes one action per table row and stores it in its field; each handler runs on this window
// through the triggered connection.
void TForm1::buildCommands()
{
    // One row per command, kept on one line each.
    // clang-format off
    const Command table[] = {
        {&TForm1::INI_GET,       "INI_GET",       Texts::IniGetCaption,     Icon::OpenFolder,   {},                                 &TForm1::INI_GETExecute,       {}},
        {&TForm1::INI_SAVE,      "INI_SAVE",      Texts::SaveCaption,       Icon::Save,         QKeySequence(Qt::CTRL | Qt::Key_W), &TForm1::INI_SAVEExecute,      {}},
        {&TForm1::DO_COPY,       "DO_COPY",       Texts::CopyCaption,       Icon::OpenFolder,   QKeySequence(Qt::Key_F5),           &TForm1::DO_COPYExecute,       {}},
        {&TForm1::act_BtnSEL,    "act_BtnSEL",    Texts::SelectCaption,     Icon::Search,       QKeySequence(Qt::Key_F4),           &TForm1::act_BtnSELExecute,    {}},
        {&TForm1::act_BtnCANCEL, "act_BtnCANCEL", Texts::CancelCaption,     Icon::Cross,        {},                                 &TForm1::act_BtnCANCELExecute, {}},
        {&TForm1::Affiche_Label, "Affiche_Label", Texts::LabelCaption,      Icon::Windows,      {},                                 &TForm1::Affiche_LabelExecute, {}},
        {&TForm1::opt_Delai,     "opt_Delai",     Texts::DelayCaption,      Icon::Stopwatch,    {},                                 nullptr,                       {}},
        {&TForm1::Open_Cible,    "Open_Cible",    Texts::OpenTargetCaption, Icon::OpenFolder,   {},                                 &TForm1::Open_CibleExecute,    {}},
        {&TForm1::Open_Source,   "Open_Source",   Texts::OpenSourceCaption, Icon::OpenFolder,   {},                                 &TForm1::Open_SourceExecute,   {}},
        {&TForm1::exclure,       "exclure",       Texts::ExclusionsCaption, Icon::Cross,        {},                                 &TForm1::exclureExecute,       {}},
        {&TForm1::Notes,         "Notes",         Texts::NotesCaption,      Icon::Notepad,      QKeySequence(Qt::CTRL | Qt::Key_T), &TForm1::NotesExecute,         {}},
        {&TForm1::DO_ZIP,        "DO_ZIP",        Texts::ZipCaption,        Icon::PointerSheet, {},                                 &TForm1::DO_ZIPExecute,        Texts::ZipHint},
        {&TForm1::LOCATE_7Z,     "LOCATE_7Z",     Texts::Locate7zCaption,   Icon::Search,       {},                                 &TForm1::LOCATE_7ZExecute,     {}},
        {&TForm1::Open_TEMP,     "Open_TEMP",     Texts::OpenTempCaption,   Icon::OpenFolder,   {},                                 &TForm1::Open_TEMPExecute,     {}},
        {&TForm1::act_BtnOK,     "act_BtnOK",     Texts::RunCaption,        Icon::Tick,         {},                                 &TForm1::act_BtnOKExecute,     {}},
    };
    // clang-format on
    for (const Command &command : table) {
        // Parented to the window, so each action is deleted with it.
        auto *action = new QAction(ImageListIcon(command.icon), command.caption, this);
        action->setObjectName(QString::fromLatin1(command.name));
        action->setShortcut(command.shortcut);
        action->setStatusTip(command.hint);
        // Without a handler nothing is connected, so a disabled action cannot trigger anything.
        if (command.handler)
            connect(action, &QAction::triggered, this, command.handler);
        else
            action->setEnabled(false);
        // Storing last leaves the field null should a constructor above throw.
        this->*command.member = action;
    }
}
