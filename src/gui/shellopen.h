#pragma once

#include <QString>
#include <QStringList>

// Asks the desktop to open a folder, a file or an address (a text with a scheme, such as
// "https://..."). False when the desktop refused at once (no opener, Windows' refusal). Every
// failure is told to the user, naming the path and the reason, each time it happens: on Windows
// the shell's refusal; elsewhere a missing opener (xdg-open), or the opener's end with an error,
// which is watched while the window stays usable and told when it comes.
bool ShellOpen(const QString &target);
// Opens a text file for editing: in Notepad on Windows, with the desktop's text editor elsewhere
// (ShellOpen). The test mode records it as ShellOpen does.
bool OpenInTextEditor(const QString &file);

// With the test mode on nothing is opened: every target is recorded and the result comes from
// a queue; an empty queue answers false, as a refused open, which is told as the desktop's
// refusal.
class ShellOpenSeam
{
public:
    // Switching the test mode empties the queue and the record.
    static void setTestMode(bool on);
    static void setNextResult(bool ok);
    static QStringList opened();
    static void clear();
};
