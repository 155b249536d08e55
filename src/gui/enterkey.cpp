/*
 * Decides whether a key press clicks a button, and clicks it when it does.
 */
#include "gui/enterkey.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

bool PressOnEnter(QAbstractButton *button, const QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad modifier is masked out, so keypad Enter counts as plain.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool pushed = qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button);
    if (!enter || !plain || key->isAutoRepeat() || !pushed || !button->hasFocus() ||
        !button->isEnabled())
        return false;
    button->click();
    return true;
}
