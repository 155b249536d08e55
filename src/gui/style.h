#pragma once

#include <QIcon>

class QApplication;

// The visual style "Auric": the program's style sheet for every window.
void ApplyAuricStyle(QApplication &app);
// The icons of the image list, by what they show; None: no icon.
enum class Icon {
    None = -1,
    Search = 0,        // magnifying glass
    OpenFolder = 1,    // open folder
    Cross = 2,         // black cross
    Exit = 3,          // exit door
    Save = 4,          // floppy disk
    Stopwatch = 5,     // stopwatch
    Windows = 6,       // two small windows
    LightBulb = 7,     // light bulb
    HandSheet = 8,     // sheet with a hand
    Globe = 9,         // globe
    Notepad = 10,      // notepad with a pencil
    Brush = 11,        // cleaning brush
    ArrowDown = 12,    // green arrow pointing down
    Help = 13,         // help page with a question mark
    FolderArrow = 14,  // folder with a green arrow
    RedCross = 15,     // red disc with a white cross
    Plus = 16,         // green plus sign
    PointerSheet = 17, // pointer over a sheet
    Desktop = 18,      // computer screen
    Tick = 19,         // blue tick
};
// The icon of the image list; a null icon for None.
QIcon ImageListIcon(Icon icon);
QIcon ProgramIcon();
