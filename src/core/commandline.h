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
