#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class IniDocument;
class QWidget;

// Window placement and option items, kept in a settings file (the shared one when empty). Each
// routine taking a file name reads the file once and, for a save, replaces it once; the ones
// taking an IniDocument work on it in memory, for a caller that saves several things at once.

// Writes "left:top:width:height" (outer position and size) under the section of the
// executable, keyed by the window's object name.
void SaveFormPlacement(QWidget *window, const QString &file);
void SaveFormPlacement(QWidget *window, IniDocument &ini);
// Restores the stored placement (the present one when none is stored), kept inside the screen's
// available area (see PlacementWithin). Throws TarselError with the conversion message when a
// part is not a whole number (a missing part is an empty text); the window is then left as it
// was.
void LoadFormPlacement(QWidget *window, const QString &file);
void LoadFormPlacement(QWidget *window, const IniDocument &ini);
// A placement kept inside an area, all four edges: a size larger than the area's is cut to it,
// then the window is moved back inside.
QRect PlacementWithin(const QRect &stored, const QRect &area);

// Every action below the window whose object name begins with "chk_" is an option item; its tick
// is kept under its own name in the section "OPTIONS", in the order of the window's children.
void SaveCheckOptions(QWidget *window, const QString &file);
// keep: items whose stored value is left as it is (it could not be read).
void SaveCheckOptions(QWidget *window, IniDocument &ini, const QStringList &keep = {});
// A missing or unreadable key keeps the item's present tick; the items' handlers do not run.
void LoadCheckOptions(QWidget *window, const QString &file);
// The same, and gives the names of the items whose stored value was no whole number.
QStringList LoadCheckOptions(QWidget *window, const IniDocument &ini);
