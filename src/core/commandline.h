#pragma once

#include <QString>
#include <QStringList>

// The program takes no argument but "--version" and "--help", both answered on the standard
// output before any window exists; every other argument is ignored.

enum class CommandLineRequest { Run, Version, Help };

// arguments without the program's own path; the first of "--version" and "--help" decides.
CommandLineRequest CommandLineRequestOf(const QStringList &arguments);

// "Tarsel 1.0.0.0" and a line break.
QString VersionText();
// The usage: no other argument, the settings of an unattended run and where they live, the
// password variable and the exit codes.
QString HelpText();

// How a start goes, decided before the single-instance check: unattended when both automatic
// options are ticked, or when there is no display and "Lancer la copie automatiquement à
// l'ouverture" is ticked; without a display and without that option nothing was asked. Without a
// display, a settings file that cannot be read leaves the options unknown: nothing can start.
enum class StartMode { Interactive, Unattended, NothingAsked, SettingsUnreadable };
StartMode StartModeOf(bool autoRun, bool autoClose, bool displayAvailable);

// A start's mode and, for a start that ends at once (NothingAsked, SettingsUnreadable), the
// lines it writes on its error output.
struct StartDecision {
    StartMode mode = StartMode::Interactive;
    QStringList endLines;
};
// The same, from the two options in [OPTIONS] of the settings file. With a display, a file that
// cannot be read ticks neither: the window's load reports why. Without one, the end line says
// that the file cannot be read, with its path and the reason; a missing file asks nothing.
// fromTerminal: a person typed the command (see NothingAskedLines).
StartDecision StartModeOf(const QString &settingsFile, bool displayAvailable,
                          bool fromTerminal = false);

// Whether a window can be seen: an X11 display or a Wayland compositor that accepts, or a
// platform without a server the caller chose through QT_QPA_PLATFORM (see DecideDisplay in
// display.h). Always true outside Linux and the BSDs. Decided at the first call, from the
// environment the program started with.
bool DisplayAvailable();

// What a start without display and without anything to do writes on its error output: the
// option a scheduled run needs, after, for a person at a terminal, why no window opens.
QStringList NothingAskedLines(bool fromTerminal);
