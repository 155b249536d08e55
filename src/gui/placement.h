#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>

class IniDocument;
class QAction;
class QWidget;

// Window placement and option items, kept in a settings file (the shared one when empty). Each
// routine taking a file name reads the file once and, for a save, replaces it once; the ones
// taking an IniDocument work on it in memory, for a caller that saves several things at once.

// Writes "left:top:width:height" (outer position and size) under the section of the
// executable, keyed by the window's object name.
void SaveFormPlacement(QWidget *window, const QString &file);
void SaveFormPlacement(QWidget *window, IniDocument &ini);
// Restores the stored placement (the present one when none is stored), kept inside the screen's
// available area with the window manager's frame when it is known (see PlacementWithin). Throws
// TarselError with the conversion message when a part is not a whole number (a missing part is
// an empty text); the window is then left as it was.
void LoadFormPlacement(QWidget *window, const QString &file);
void LoadFormPlacement(QWidget *window, const IniDocument &ini);
// A placement kept inside an area, all four edges. stored: the frame's outer top left corner and
// the size inside the frame; frame: what the window manager adds on each side. The size is cut
// so that the frame fits, then the frame is moved back inside; the result is again an outer
// corner and an inner size.
QRect PlacementWithin(const QRect &stored, const QRect &area, const QMargins &frame = {});
// The frame is known only once the window manager has framed the shown window: from then on the
// window is kept inside its screen once more, frame and all (a placement made for a larger
// screen or scale). Call before the window is shown.
void KeepFrameOnScreen(QWidget *window);

// The placement the program gave the window (a load, the frame's check): a later difference is
// the user's move or resize.
void MarkPlacementShown(QWidget *window);
bool PlacementChangedSinceShown(const QWidget *window);

// Every action below the window whose object name begins with "chk_" is an option item; its tick
// is kept under its own name in the section "OPTIONS", in the order of the window's children.
QList<QAction *> OptionItems(const QWidget *window);
void SaveCheckOptions(QWidget *window, const QString &file);
// keep: items whose stored value is left as it is (it could not be read).
void SaveCheckOptions(QWidget *window, IniDocument &ini, const QStringList &keep = {});
// A missing or unreadable key keeps the item's present tick; the items' handlers do not run.
void LoadCheckOptions(QWidget *window, const QString &file);
// The same, and gives the names of the items whose stored value was no whole number.
QStringList LoadCheckOptions(QWidget *window, const IniDocument &ini);
