#pragma once

#include <QList>
#include <QString>

class QWidget;

enum class QuestionKind { Warning, Error, Information, Confirmation, None };

// How the question box ended: closed without a button, the yes button (Enter), the no button
// (Escape), or any other ending.
enum class QuestionAnswer { Closed = 0, Yes = 1, No = 2, Other = 255 };

// The two-button question box. It opens centred on the main window, or, with reusePosition,
// where it was last closed (the keys "POSITION"/"msgTOP" and "msgLEFT"; both 0 means centred)
// and then stays on top. However it ends, its position is written back into settingsFile (the
// shared settings file when empty), after the answer: a refused write raises the settings error.
QuestionAnswer AskQuestion(QWidget *mainWindow, const QString &title, const QString &message,
                           const QString &yesCaption, const QString &noCaption, QuestionKind kind,
                           bool reusePosition, const QString &settingsFile);

// With the test mode on, AskQuestion shows nothing: it records the question and takes its answer
// from the queue (closed without a button when the queue is empty). The position keys are
// written all the same, with the position where the box would have opened.
class QuestionBox
{
public:
    struct Asked {
        QString title, message, yesCaption, noCaption;
    };
    // Switching the test mode empties the queue and the record.
    static void setTestMode(bool on);
    static void setNextAnswer(QuestionAnswer answer);
    static QList<Asked> asked();
    static void clearAsked();
};
