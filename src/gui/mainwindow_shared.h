#pragma once

// What the files of the main window share: hints and the guards of its handlers.

#include <QString>

#include <exception>

class QWidget;
class TForm1;

// The widget property that holds a hint: "short|long", or one text for both.
extern const char *const LongHintProperty;
QString LongHint(const QString &hint);
QString ShortHint(const QString &hint);
// The tooltip shows the short hint, panel 3 the long one.
void SetHint(QWidget *widget, const QString &hint);

// The application's general error display, for handlers without a guard of their own; the run
// has failed.
void ShowGeneralError(TForm1 *form, const std::exception &e);
// A guarded handler's error: its tag and the error's message; the run has failed.
void ShowTaggedError(TForm1 *form, const QString &tag, const std::exception &e);

template <typename Work> void RunUnguarded(TForm1 *form, Work work)
{
    try {
        work();
    } catch (const std::exception &e) {
        ShowGeneralError(form, e);
    }
}
