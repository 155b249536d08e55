/*
 * Asks for one line of text of at most 255 characters, starting from the current value. An
 * unattended start only reports the question and answers as a cancel. Otherwise the test seam
 * records the caption and answers from its queue, or a modal dialog asks. Only an accepted answer
 * overwrites text.
 */
#include "gui/textprompt.h"

#include "gui/dialogseams.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace
{

constexpr int MaxTextLength = 255;

// Each question is recorded by its caption.
DialogSeam<std::optional<QString>, QString> seam;

std::optional<QString> askWithDialog(QWidget *parent, const QString &caption, const QString &label,
                                     const QString &text)
{
    QDialog dialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(caption);
    auto *edit = new QLineEdit;
    edit->setMaxLength(MaxTextLength);
    edit->setText(text);
    auto *prompt = new QLabel(label);
    prompt->setBuddy(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // Selected, so typing replaces the proposed text at once.
    edit->selectAll();
    edit->setFocus();
    // Closing the window and pressing Cancel both give nullopt, so text stays as it was.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

} // namespace

bool TextPrompt::ask(QWidget *parent, const QString &caption, const QString &label, QString &text)
{
    if (const auto &report = DialogsUnattended()) {
        report(caption + QStringLiteral(" : ") + label);
        return false;
    }
    std::optional<QString> answer;
    if (seam.testMode()) {
        seam.record(caption);
        // An empty queue answers nullopt, the same as a cancel.
        answer = seam.nextAnswer(std::nullopt);
        // A queued answer is cut to 255 characters, as the edit field would cut a typed one.
        if (answer)
            answer->truncate(MaxTextLength);
    } else {
        answer = askWithDialog(parent, caption, label, text);
    }
    if (!answer)
        return false;
    text = *answer;
    return true;
}

void TextPrompt::setTestMode(bool on)
{
    seam.setTestMode(on);
}

void TextPrompt::setNextAnswer(const std::optional<QString> &answer)
{
    seam.queueAnswer(answer);
}

int TextPrompt::askedCount()
{
    return int(seam.records().size());
}
