#include "core/commandline.h"
#include "core/coretexts.h"
#include "core/display.h"
#include "core/environment.h"
#include "core/nativepath.h"
#include "core/platform/platform.h"
#include "core/runreport.h"
#include "gui/application.h"
#include "gui/dialogseams.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "gui/questionbox.h"
#include "gui/singleinstance.h"
#include "gui/stoprequests.h"
#include "run/scheduledstart.h"

#include <QApplication>

#include <cstdio>

namespace
{

// Automated runs of the whole program (TARSEL_TEST_DIALOGS set) never wait for a person: every
// dialog answers as cancelled, nothing is opened in the desktop, and the message boxes that
// would have been shown are printed on the error output when the program ends.
bool dialogsAutomated()
{
    static const bool automated = qEnvironmentVariableIsSet("TARSEL_TEST_DIALOGS");
    return automated;
}

void printRecordedDialogs()
{
    for (const Messages::Shown &shown : Messages::shown())
        std::fprintf(stderr, "MessageBox: %s\n", qUtf8Printable(shown.text));
    for (const QuestionBox::Asked &asked : QuestionBox::asked())
        std::fprintf(stderr, "Question: %s\n", qUtf8Printable(asked.title));
}

QtMessageHandler defaultMessageHandler = nullptr;
// Until the settings tell whether the start is unattended, the toolkit's notices are held.
bool holdingMessages = true;
// The window started unattended: its error output carries only its report.
bool unattendedStart = false;
QList<QPair<QtMsgType, QString>> heldMessages;

// The error output of an unattended run carries only its report: the toolkit's own notices are
// left out there.
void handleToolkitMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const bool notice = type != QtCriticalMsg && type != QtFatalMsg;
    if (notice && holdingMessages) {
        heldMessages.append({type, text});
        return;
    }
    if (notice && unattendedStart)
        return;
    defaultMessageHandler(type, context, text);
}

// Shows the held notices, unless the start is unattended, and stops holding them.
void releaseToolkitMessages(bool unattended)
{
    unattendedStart = unattended;
    holdingMessages = false;
    if (!unattended)
        for (const auto &[type, text] : std::as_const(heldMessages))
            defaultMessageHandler(type, QMessageLogContext(), text);
    heldMessages.clear();
}

// A start without any display: the settings' run without a window, or the reason there is none.
// A second start of the same program file is refused at once.
int runScheduled(int &toolkitArgc, char *argv[], std::intptr_t stopRequests)
{
    const QCoreApplication app(toolkitArgc, argv);
    SetUpCoreApplication();
    // Nothing asked of it, or settings it cannot read: it says so and ends, having changed no
    // file.
    const StartDecision decision =
        StartModeOf(UserIniFileName(), false, platform::StandardInputIsTerminal());
    if (!decision.endLines.isEmpty()) {
        for (const QString &line : decision.endLines)
            platform::WriteErrorLine(PathToNative(line));
        return int(RunOutcome::NotStarted);
    }
    SingleInstance instance(ExePath());
    if (!instance.isFirst()) {
        platform::WriteErrorLine(PathToNative(CoreTexts::AlreadyRunning));
        return int(RunOutcome::NotStarted);
    }
    ScheduledStart start;
    const StopRequests stops(stopRequests);
    QObject::connect(&stops, &StopRequests::requested,
                     [&start](const QString &signal) { start.stop(signal); });
    return start.exec();
}

int run(int argc, char *argv[])
{
    // "--version" and "--help" are answered without a window; every other argument is ignored.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    switch (CommandLineRequestOf(arguments)) {
    case CommandLineRequest::Version:
        platform::WriteOutputText(PathToNative(VersionText()));
        return 0;
    case CommandLineRequest::Help:
        platform::WriteOutputText(PathToNative(HelpText()));
        return 0;
    case CommandLineRequest::Run:
        break;
    }
    // From here a request of the system to end the program (a scheduler stopping it, the
    // session's end) waits for the run, which ends as a close during the work would.
    const std::intptr_t stopRequests = platform::WatchStopRequests();
    // The toolkit sees no argument either ("-platform", "-style" and the like are ignored too).
    int toolkitArgc = 1;
    // Started by a scheduler without any display (cron, a system timer), the program can only run
    // unattended, and then needs no window system at all. A display named but not there counts
    // as none.
    const DisplayDecision display = StartDisplay();
    if (!display.available)
        return runScheduled(toolkitArgc, argv, stopRequests);
    // When the toolkit's own choice is the one not there, it is sent to the one that is.
    if (!display.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", display.platform.toLatin1());
    defaultMessageHandler = qInstallMessageHandler(handleToolkitMessage);
    // Whether the start is unattended is known before anything else: a start with a display
    // never waits on a box nobody sees.
    StartMode mode = StartMode::Interactive;
    {
        const QCoreApplication settingsReader(toolkitArgc, argv);
        QCoreApplication::setApplicationName(ApplicationName);
        mode = StartModeOf(UserIniFileName(), true).mode;
    }
    QApplication app(toolkitArgc, argv);
    SetUpApplication(app);
    if (dialogsAutomated())
        SwitchDialogsToTestMode();

    // A second start of the same program file is refused before any other setting is read.
    SingleInstance instance(ExePath());
    if (!instance.isFirst()) {
        const QString refusal = CoreTexts::AlreadyRunning;
        instance.bringFirstForward();
        if (mode == StartMode::Unattended) {
            // This scheduled run did not happen.
            platform::WriteErrorLine(PathToNative(refusal));
            return int(RunOutcome::NotStarted);
        }
        Messages::show(nullptr, Messages::Plain, refusal);
        releaseToolkitMessages(false);
        if (dialogsAutomated())
            printRecordedDialogs();
        return 0;
    }

    // The program ends when the main window says so: after its close, once a running 7-Zip has
    // finished, or through "&Quitter".
    QApplication::setQuitOnLastWindowClosed(false);
    TForm1 form;
    releaseToolkitMessages(form.unattended());
    QObject::connect(&form, &TForm1::programEnded, &app, &QCoreApplication::exit);
    QObject::connect(&instance, &SingleInstance::activationRequested, &form,
                     &TForm1::Agrandir1Click);
    const StopRequests stops(stopRequests);
    QObject::connect(&stops, &StopRequests::requested, &form, &TForm1::stopOnRequest);
    form.createExclusionsWindow();
    // Nobody sees the window of a run without any display: it is not painted.
    if (form.unattended() && QGuiApplication::platformName() == QLatin1String("offscreen"))
        form.setUpdatesEnabled(false);
    form.show();
    const int result = app.exec();
    if (dialogsAutomated())
        printRecordedDialogs();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    // Everything of the run is closed by now: its window, settings, lock and sockets.
    return platform::EndProcess(run(argc, argv));
}
