/*
 * Shows the program's message boxes in one of three ways. When an unattended reporter is set, only
 * the text is passed to it. Otherwise, in test mode, the box is recorded in the shared seam.
 * Otherwise a real plain-text QMessageBox is shown. Both show and confirm check for the reporter
 * first, so that path wins over test mode.
 */
#include "gui/messagebox.h"

#include "gui/dialogseams.h"

#include <QApplication>
#include <QMessageBox>

namespace
{

DialogSeam<bool, Messages::Shown> seam;

QMessageBox::Icon iconOf(Messages::Kind kind)
{
    switch (kind) {
    case Messages::Information:
        return QMessageBox::Information;
    case Messages::Warning:
        return QMessageBox::Warning;
    case Messages::Error:
        return QMessageBox::Critical;
    case Messages::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// Replacing "\r\n" before a lone '\r' matters: "a\r\nb\rc" becomes "a\nb\nc", while the reverse
// order would give "a\n\nb\nc".
QString DisplayText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void Messages::show(QWidget *parent, Kind kind, const QString &text)
{
    if (const auto &report = DialogsUnattended()) {
        report(text);
        return;
    }
    const QString title = QApplication::applicationDisplayName();
    if (seam.testMode()) {
        seam.record({kind, title, text});
        return;
    }
    QMessageBox box(iconOf(kind), title, DisplayText(text), QMessageBox::Ok, parent);
    // Plain text keeps markup-like message text from being rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool Messages::confirm(QWidget *parent, const QString &text)
{
    if (const auto &report = DialogsUnattended()) {
        report(text);
        // An unattended run never confirms; the text is reported and the answer is No.
        return false;
    }
    const QString title = QApplication::applicationDisplayName();
    if (seam.testMode()) {
        seam.record({Plain, title, text});
        return seam.nextAnswer(false);
    }
    QMessageBox box(QMessageBox::Question, title, DisplayText(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter answers Yes; Escape or closing the box answers No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void Messages::setTestMode(bool on)
{
    seam.setTestMode(on);
}

QList<Messages::Shown> Messages::shown()
{
    return seam.records();
}

void Messages::clearShown()
{
    seam.clearRecords();
}
