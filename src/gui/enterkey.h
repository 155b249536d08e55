#pragma once

class QAbstractButton;
class QKeyEvent;

// Enter (of the main keys or the keypad) presses a focused push button or tool button, as Space
// does. A button without the focus, a check box or a radio button, Enter with a modifier or a
// repeated key is left alone. True when the button was pressed: the key is then used up.
bool PressOnEnter(QAbstractButton *button, const QKeyEvent *key);
