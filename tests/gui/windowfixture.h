#pragma once

// The main window's test fixture: each test starts as a new process would, with none of the
// window's files, every dialog in its test mode and the run state zero.

#include "core/environment.h"
#include "core/listfile.h"
#include "gui/dialogseams.h"
#include "gui/mainwindow.h"

#include <QFile>
#include <QTemporaryDir>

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
                                lists.targets, lists.exclusions, LogFileName()})
        QFile::remove(file);
}

// No window file, every dialog in its test mode, the run state as a new process has it.
inline void StartAsANewProcess()
{
    RemoveWindowFiles();
    SwitchDialogsToTestMode();
    CurrentDateMode = DateMode::On;
}

// The main window as the program makes it, with its exclusions window.
inline std::unique_ptr<TForm1> NewForm()
{
    auto form = std::make_unique<TForm1>();
    form->createExclusionsWindow();
    return form;
}
