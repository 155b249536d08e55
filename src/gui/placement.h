#pragma once

#include <QMargins>
#include <QRect>
#include <QString>

class IniDocument;
class QWidget;

// Window placement, kept in a settings file (the shared one when empty). Each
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
