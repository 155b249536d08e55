/*
 * Asks a yes-or-no question in a modal dialog and returns how it ended, keeping the dialog's
 * position in the settings file between calls. AskQuestion builds a QuestionDialog and places it
 * at the stored position or centred on the main window. It then either runs the dialog or, in test
 * mode, records the question in the file-wide seam and takes the queued answer. The QuestionBox
 * statics only drive that same seam. An unattended run returns before any dialog exists; every
 * other path writes the position back once the answer is known.
 */
#include "gui/questionbox.h"

#include "core/inifile.h"
#include "core/settingskeys.h"
#include "gui/dialogseams.h"
#include "gui/messagebox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace
{

// What a window frame takes beside its title: the icon and the close button.
constexpr int TitleFrameRoom = 96;

// One for the whole program, shared by AskQuestion and the QuestionBox statics, so answers queued
// by a test reach the next questions asked.
DialogSeam<QuestionAnswer, QuestionBox::Asked> seam;

// Confirmation and None both give the question icon, but the constructor adds no icon for None, so
// that fallback is shown only for Confirmation.
QStyle::StandardPixmap iconOf(QuestionKind kind)
{
    switch (kind) {
    case QuestionKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QuestionKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case QuestionKind::Information:
        return QStyle::SP_MessageBoxInformation;
    case QuestionKind::Confirmation:
    case QuestionKind::None:
        break;
    }
    return QStyle::SP_MessageBoxQuestion;
}

// A message dialog with exactly two buttons. Enter presses the yes button (the default one),
// Escape the no button; closing the window without a button ends it as closed.
class QuestionDialog : public QDialog
{
public:
    QuestionDialog(QWidget *parent, const QString &title, const QString &message,
                   const QString &yesCaption, const QString &noCaption, QuestionKind kind)
        : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint)
    {
        setWindowTitle(title);
        auto *text = new QLabel(DisplayText(message));
        text->setTextFormat(Qt::PlainText);
        auto *content = new QHBoxLayout;
        if (kind != QuestionKind::None) {
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            auto *icon = new QLabel;
            icon->setPixmap(style()->standardIcon(iconOf(kind), nullptr, this).pixmap(size));
            icon->setAlignment(Qt::AlignTop);
            content->addWidget(icon);
        }
        content->addWidget(text, 1);

        auto *buttons = new QDialogButtonBox;
        QPushButton *yes = buttons->addButton(yesCaption, QDialogButtonBox::YesRole);
        QPushButton *no = buttons->addButton(noCaption, QDialogButtonBox::NoRole);
        connect(yes, &QPushButton::clicked, this, [this] { done(int(QuestionAnswer::Yes)); });
        connect(no, &QPushButton::clicked, this, [this] { done(int(QuestionAnswer::No)); });
        yes->setDefault(true);
        yes->setFocus();

        auto *layout = new QVBoxLayout(this);
        // A fixed-size layout makes the dialog exactly as large as its content; the spacer added
        // below then sets the least width.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addLayout(content);
        layout->addWidget(buttons);
        // The box is at least as wide as its title, with room for the frame's buttons, so that
        // the window system does not cut the title.
        QFont titleFont = font();
        titleFont.setBold(true);
        // The bold measure plus TitleFrameRoom is the least row width: a title 200 pixels wide in
        // bold asks for 296 pixels.
        layout->addSpacerItem(
            new QSpacerItem(QFontMetrics(titleFont).horizontalAdvance(title) + TitleFrameRoom, 0));
    }

    void centreOn(QWidget *window)
    {
        // The size must be final before adjustPosition, which centres by the current size;
        // otherwise a dialog not yet shown would be centred by its default size.
        adjustSize();
        adjustPosition(window);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only plain Escape answers No. QDialog's own handling would reject with result 0, which
        // answerOf reads as Closed; Escape with a modifier still goes there.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            done(int(QuestionAnswer::No));
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

// The close button and reject() end with 0, giving Closed; any result other than 0, 1 or 2 gives
// Other.
QuestionAnswer answerOf(int result)
{
    switch (result) {
    case int(QuestionAnswer::Closed):
    case int(QuestionAnswer::Yes):
    case int(QuestionAnswer::No):
        return QuestionAnswer(result);
    default:
        return QuestionAnswer::Other;
    }
}

} // namespace

QuestionAnswer AskQuestion(QWidget *mainWindow, const QString &title, const QString &message,
                           const QString &yesCaption, const QString &noCaption, QuestionKind kind,
                           bool reusePosition, const QString &settingsFile)
{
    // Nobody answers an unattended run: the question is reported and closed without a button.
    if (const auto &report = DialogsUnattended()) {
        report(title + QLatin1Char(' ') + message);
        return QuestionAnswer::Closed;
    }
    QuestionDialog dialog(mainWindow, title, message, yesCaption, noCaption, kind);

    QPoint stored;
    if (reusePosition) {
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        stored.setY(IniReadInteger(SettingsKeys::QuestionTop.section,
                                   SettingsKeys::QuestionTop.name, 0, settingsFile));
        stored.setX(IniReadInteger(SettingsKeys::QuestionLeft.section,
                                   SettingsKeys::QuestionLeft.name, 0, settingsFile));
    }
    // Without reusePosition the point stays at (0, 0). A stored position of exactly (0, 0) also
    // counts as none, so the dialog is centred.
    if (stored.isNull())
        dialog.centreOn(mainWindow);
    else
        dialog.move(stored);

    QuestionAnswer answer = QuestionAnswer::Closed;
    if (seam.testMode()) {
        seam.record({title, message, yesCaption, noCaption});
        answer = seam.nextAnswer(QuestionAnswer::Closed);
    } else {
        answer = answerOf(dialog.exec());
    }

    // Written for every ending and even without reusePosition, so the next call that reuses the
    // position starts where this one ended.
    IniWriteInteger(SettingsKeys::QuestionTop.section, SettingsKeys::QuestionTop.name,
                    dialog.pos().y(), settingsFile);
    IniWriteInteger(SettingsKeys::QuestionLeft.section, SettingsKeys::QuestionLeft.name,
                    dialog.pos().x(), settingsFile);
    return answer;
}

void QuestionBox::setTestMode(bool on)
{
    seam.setTestMode(on);
}

void QuestionBox::setNextAnswer(QuestionAnswer answer)
{
    seam.queueAnswer(answer);
}

QList<QuestionBox::Asked> QuestionBox::asked()
{
    return seam.records();
}

void QuestionBox::clearAsked()
{
    seam.clearRecords();
}
