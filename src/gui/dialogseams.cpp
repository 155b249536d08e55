/*
 * Keeps the unattended report in one function object that every dialog reads, and switches all
 * five dialog seams to test mode together.
 */
#include "gui/dialogseams.h"

#include "gui/filedialogs.h"
#include "gui/messagebox.h"
#include "gui/questionbox.h"
#include "gui/shellopen.h"
#include "gui/textprompt.h"

namespace
{

std::function<void(const QString &)> unattendedReport;

} // namespace

void SetDialogsUnattended(std::function<void(const QString &)> report)
{
    // An empty function ends the unattended state, because the dialogs test this function for
    // emptiness.
    unattendedReport = std::move(report);
}

const std::function<void(const QString &)> &DialogsUnattended()
{
    return unattendedReport;
}

void SwitchDialogsToTestMode()
{
    Messages::setTestMode(true);
    QuestionBox::setTestMode(true);
    FileDialogs::setTestMode(true);
    TextPrompt::setTestMode(true);
    ShellOpenSeam::setTestMode(true);
}
