#pragma once

// The main window's test fixture: each test starts as a new process would, with none of the
// window's files, every dialog in its test mode and the run state zero; the window is read and
// driven through WindowView.

#include "core/environment.h"
#include "core/listfile.h"
#include "core/runjournal.h"
#include "gui/console.h"
#include "gui/dialogseams.h"
#include "gui/folderfield.h"
#include "gui/mainwindow.h"
#include "gui/selectiongrid.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

// Settings, lists and log of this test program go to a temporary folder of its own for the
// whole run, not beside the program, so that the window tests run side by side. Called first
// in initTestCase(); false when the folder could not be made.
inline bool UseOwnConfigFolder()
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    SetTestConfigFolder(folder.path());
    return true;
}

// Removes every file the window reads or writes: the settings, the lists and the log.
inline void RemoveWindowFiles()
{
    const UserListFiles lists = UserListFileNames();
    for (const QString &file : {UserIniFileName(), DefaultIniFileName(), lists.sources,
                                lists.targets, lists.exclusions, LogFileName(), JournalFileName()})
        QFile::remove(file);
}

// No window file, every dialog in its test mode, the run state as a new process has it.
inline void StartAsANewProcess()
{
    RemoveWindowFiles();
    SwitchDialogsToTestMode();
}

// The main window as the program makes it, with its exclusions window.
inline std::unique_ptr<TForm1> NewForm()
{
    auto form = std::make_unique<TForm1>();
    form->createExclusionsWindow();
    return form;
}

// The main window as its tests see it: its widgets found by their object names, the way a user
// finds them by their captions, and the few reads the tests make. The window keeps no widget in
// its interface; a name it does not have stops the test program, naming what was looked for.
class WindowView
{
public:
    explicit WindowView(TForm1 *window) : m_window(window) {}

    // The child of that type and object name.
    template <class T> T *find(const QString &name) const
    {
        T *child = m_window->findChild<T *>(name);
        if (!child)
            qFatal("The main window has no %s named \"%s\"", T::staticMetaObject.className(),
                   qPrintable(name));
        return child;
    }
    // The one child of that type, for the window's parts that have no name of their own.
    template <class T> T *only() const
    {
        const QList<T *> children = m_window->findChildren<T *>();
        if (children.size() != 1)
            qFatal("The main window has %d %s, not one", int(children.size()),
                   T::staticMetaObject.className());
        return children.first();
    }

    // The status bar's panel, 0 to 3, and its text.
    QLabel *panel(int index) const
    {
        return find<QLabel>(QStringLiteral("StatusBar1_panel%1").arg(index));
    }
    QString panelText(int index) const { return panel(index)->text(); }
    // The text of a folder field or of a line field ("DirSOURCE", "Edit_Masque").
    QString text(const QString &field) const
    {
        auto *widget = find<QWidget>(field);
        if (auto *folder = qobject_cast<FolderField *>(widget))
            return folder->text();
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            return line->text();
        qFatal("\"%s\" is no text field", qPrintable(field));
    }
    // Puts a text into a folder field or a line field, as typing it would leave it.
    void setText(const QString &field, const QString &text) const
    {
        auto *widget = find<QWidget>(field);
        if (auto *folder = qobject_cast<FolderField *>(widget))
            folder->setText(text);
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            line->setText(text);
        else
            qFatal("\"%s\" is no text field", qPrintable(field));
    }
    // The grid's model and the selection's rows it keeps (the hidden lists).
    SelectionGridModel *grid() const
    {
        return find<SelectionGridModel>(QStringLiteral("ValueListEditorModel"));
    }
    const SelectionRows &rows() const { return grid()->rows(); }
    // The console and its whole text.
    Console *console() const { return find<Console>(QStringLiteral("Memo1")); }
    QString consoleText() const { return console()->toPlainText(); }
    // An option item's tick; setting it runs none of the item's handlers, as a load does.
    bool option(const QString &name) const { return find<QAction>(name)->isChecked(); }
    void setOption(const QString &name, bool ticked) const
    {
        find<QAction>(name)->setChecked(ticked);
    }
    // A command or an item chosen, as from its menu, button or shortcut.
    void trigger(const QString &name) const { find<QAction>(name)->trigger(); }
    // The run state the window keeps.
    DateMode dateMode() const { return m_window->dateMode(); }
    qint32 delay() const { return m_window->delay(); }

private:
    TForm1 *m_window;
};
