/*
 * Tests the question dialog raised by AskQuestion: its title, buttons, default button, placement
 * and answers, and where its last position is stored. AskQuestion blocks in a modal loop, so each
 * test first queues an action with whenModal(). That action runs inside the loop, inspects the
 * dialog and closes it by key or close box. The position lives in the POSITION section, keys
 * msgLEFT and msgTOP, of either a per-test file or the default INI file, which init() and
 * cleanup() remove around every test. The last test switches QuestionBox into test mode, where
 * answers come from a queue and each call is recorded.
 */
#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"
#include "gui/questionbox.h"
#include "windowfixture.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace
{

// The wording of the dialog under test; the tests compare the shown title and button captions
// against these.
const QString Title = QStringLiteral("Le dossier SOURCE n'existe pas !");
const QString Message = QStringLiteral("/nulle/part\r\n\r\nVeuillez choisir un dossier SOURCE");
const QString Yes = QStringLiteral("Compris!");
const QString No = QStringLiteral("Choisir...");

// Runs the action on the modal dialog as soon as it is shown.
void whenModal(const std::function<void(QWidget *)> &action)
{
    // A zero-delay timer fires once control reaches an event loop, which is the dialog's own modal
    // loop once AskQuestion blocks. Until a modal widget exists the lambda reschedules itself, so
    // whenModal() must be called before AskQuestion.
    QTimer::singleShot(0, qApp, [action] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            action(dialog);
        else
            whenModal(action);
    });
}

QWidget *focusOr(QWidget *dialog)
{
    // Key clicks go to the focused widget, where the dialog's buttons handle them; the dialog
    // itself is used when nothing has focus.
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : dialog;
}

QPoint storedPosition(const QString &file)
{
    // -1 is the default for a missing key, so an absent position reads as -1,-1 and cannot equal a
    // dragged point.
    return QPoint(IniReadInteger(QStringLiteral("POSITION"), QStringLiteral("msgLEFT"), -1, file),
                  IniReadInteger(QStringLiteral("POSITION"), QStringLiteral("msgTOP"), -1, file));
}

// The three ways a test ends the dialog, mapped in answers_data() to Yes, No and Closed.
enum class Ending { Enter, Escape, CloseBox };

} // namespace

Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(QuestionAnswer)

class tst_QuestionBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dialogLooksAsAsked();
    void titleFitsItsBox();
    void answers_data();
    void answers();
    void reusePosition_data();
    void reusePosition();
    void seamAnswersFromQueue();

private:
    static bool centredOn(const QWidget *dialog, const QWidget *window);

    // The parent window for every dialog, shown once for the whole test case at 60,50 600x450.
    QWidget m_main;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;
};

// The geometry centres may differ by a Manhattan distance of up to 2, which allows for rounding
// when an odd size is halved.
bool tst_QuestionBox::centredOn(const QWidget *dialog, const QWidget *window)
{
    const QPoint offset = dialog->geometry().center() - window->geometry().center();
    return offset.manhattanLength() <= 2;
}

void tst_QuestionBox::initTestCase()
{
    QVERIFY(UseOwnConfigFolder());
    m_main.setGeometry(60, 50, 600, 450);
    m_main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_main));
}

void tst_QuestionBox::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = m_dir->filePath(QStringLiteral("tarsel@user-host.INI"));
    // Removing the default file means no position is stored at the start, and lets answers() check
    // that only the expected file gets written.
    QFile::remove(DefaultIniFileName());
}

void tst_QuestionBox::cleanup()
{
    // Test mode is switched off even after a failed seamAnswersFromQueue(), so later tests get
    // real dialogs.
    QuestionBox::setTestMode(false);
    QFile::remove(DefaultIniFileName());
}

void tst_QuestionBox::dialogLooksAsAsked()
{
    QString title;
    QStringList captions;
    QString defaultCaption;
    bool centred = false;
    bool onTop = true;
    // Everything is read inside the modal loop while the dialog exists, and compared after
    // AskQuestion returns.
    whenModal([&](QWidget *dialog) {
        title = dialog->windowTitle();
        for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
            captions.append(button->text());
            if (button->isDefault())
                defaultCaption = button->text();
        }
        centred = centredOn(dialog, &m_main);
        onTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Return triggers the default button, closing the dialog so that AskQuestion can return.
        QTest::keyClick(focusOr(dialog), Qt::Key_Return);
    });
    // The empty file name selects the default INI file, which init() removed, so with nothing
    // stored the dialog is centred on m_main; with false here, onTop is expected to be unset.
    AskQuestion(&m_main, Title, Message, Yes, No, QuestionKind::Warning, false, QString());

    QCOMPARE(title, Title);
    captions.sort();
    QCOMPARE(captions, QStringList({No, Yes}));
    QCOMPARE(defaultCaption, Yes);
    QVERIFY(centred);
    QVERIFY(!onTop);
}

// A short message under a long title: the box is wide enough for the title and the frame's
// buttons beside it.
void tst_QuestionBox::titleFitsItsBox()
{
    const QString title = QStringLiteral("Le dossier SOURCE n'existe pas !");
    int width = 0;
    int titleWidth = 0;
    whenModal([&](QWidget *dialog) {
        QFont bold = dialog->font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(title);
        width = dialog->width();
        QTest::keyClick(focusOr(dialog), Qt::Key_Return);
    });
    AskQuestion(&m_main, title, QStringLiteral("x"), Yes, No, QuestionKind::None, false, QString());
    // The 64 pixels leave room for the frame's buttons beside the title; on failure the message
    // shows both widths.
    QVERIFY2(width >= titleWidth + 64,
             qPrintable(QStringLiteral("%1 < %2").arg(width).arg(titleWidth)));
}

void tst_QuestionBox::answers_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("sharedFile");
    QTest::addColumn<QuestionAnswer>("expected");

    // sharedFile passes an empty file name, which selects the default INI file instead of
    // m_settings.
    QTest::newRow("Enter, named file") << Ending::Enter << false << QuestionAnswer::Yes;
    QTest::newRow("Enter, shared file") << Ending::Enter << true << QuestionAnswer::Yes;
    QTest::newRow("Escape, shared file") << Ending::Escape << true << QuestionAnswer::No;
    QTest::newRow("close box, named file") << Ending::CloseBox << false << QuestionAnswer::Closed;
}

void tst_QuestionBox::answers()
{
    QFETCH(Ending, ending);
    QFETCH(bool, sharedFile);
    QFETCH(QuestionAnswer, expected);

    const QPoint dragged(123, 45);
    whenModal([&](QWidget *dialog) {
        // Moving the dialog before ending it shows that the saved position is where the dialog was
        // when it closed, not where it opened.
        dialog->move(dragged);
        switch (ending) {
        case Ending::Enter:
            QTest::keyClick(focusOr(dialog), Qt::Key_Return);
            break;
        case Ending::Escape:
            QTest::keyClick(focusOr(dialog), Qt::Key_Escape);
            break;
        case Ending::CloseBox:
            dialog->close();
            break;
        }
    });
    const QString file = sharedFile ? QString() : m_settings;
    QCOMPARE(AskQuestion(&m_main, Title, Message, Yes, No, QuestionKind::Warning, false, file),
             expected);

    const QString written = sharedFile ? DefaultIniFileName() : m_settings;
    const QString untouched = sharedFile ? m_settings : DefaultIniFileName();
    QCOMPARE(storedPosition(written), dragged);
    // Only one file is written; the other must not even be created.
    QVERIFY(!QFile::exists(untouched));
}

void tst_QuestionBox::reusePosition_data()
{
    QTest::addColumn<bool>("stored");

    QTest::newRow("top 0, left 250") << true;
    QTest::newRow("nothing stored") << false;
}

void tst_QuestionBox::reusePosition()
{
    QFETCH(bool, stored);

    // A top of 0 is a real stored value and is expected to be used as it is.
    if (stored) {
        IniWriteInteger(QStringLiteral("POSITION"), QStringLiteral("msgTOP"), 0, m_settings);
        IniWriteInteger(QStringLiteral("POSITION"), QStringLiteral("msgLEFT"), 250, m_settings);
    }
    QPoint openedAt;
    bool centred = false;
    bool onTop = false;
    whenModal([&](QWidget *dialog) {
        openedAt = dialog->pos();
        centred = centredOn(dialog, &m_main);
        onTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        QTest::keyClick(focusOr(dialog), Qt::Key_Escape);
    });
    // With true here the dialog stays on top, as checked below, and Escape gives No.
    QCOMPARE(AskQuestion(&m_main, Title, Message, Yes, No, QuestionKind::Error, true, m_settings),
             QuestionAnswer::No);

    if (stored)
        QCOMPARE(openedAt, QPoint(250, 0));
    else
        QVERIFY(centred);
    QVERIFY(onTop);
    // Closing without moving writes back the position the dialog opened at, whether it came from
    // storage or from centring.
    QCOMPARE(storedPosition(m_settings), openedAt);
}

void tst_QuestionBox::seamAnswersFromQueue()
{
    // In test mode no dialog is needed: each question is recorded and the queued answer is
    // returned.
    QuestionBox::setTestMode(true);
    IniWriteInteger(QStringLiteral("POSITION"), QStringLiteral("msgTOP"), 7, m_settings);
    IniWriteInteger(QStringLiteral("POSITION"), QStringLiteral("msgLEFT"), 300, m_settings);
    // Only one answer is queued, so the first call returns No and the second, finding the queue
    // empty, returns Closed.
    QuestionBox::setNextAnswer(QuestionAnswer::No);

    QCOMPARE(AskQuestion(&m_main, Title, Message, Yes, No, QuestionKind::Warning, true, m_settings),
             QuestionAnswer::No);
    QCOMPARE(AskQuestion(&m_main, Title, Message, Yes, No, QuestionKind::Warning, true, m_settings),
             QuestionAnswer::Closed);
    QCOMPARE(QuestionBox::asked().size(), 2);
    const QuestionBox::Asked asked = QuestionBox::asked().constFirst();
    QCOMPARE(asked.title, Title);
    QCOMPARE(asked.message, Message);
    QCOMPARE(asked.yesCaption, Yes);
    QCOMPARE(asked.noCaption, No);
    // The stored 300,7 is left as it was by these test-mode calls.
    QCOMPARE(storedPosition(m_settings), QPoint(300, 7));

    // A plain file named as a folder makes the settings path beneath it impossible to create, so
    // the write must fail.
    const QString refused = m_dir->filePath(QStringLiteral("not-a-folder"));
    QFile blocker(refused);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString settings = refused + QStringLiteral("/tarsel.INI");
    // Clearing the record makes the count below cover only the failing call.
    QuestionBox::clearAsked();
    QuestionBox::setNextAnswer(QuestionAnswer::Yes);
    try {
        AskQuestion(&m_main, Title, Message, Yes, No, QuestionKind::Warning, false, settings);
        QFAIL("a refused settings write went unnoticed");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(), QStringLiteral("Impossible d'écrire dans %1").arg(settings));
    }
    // The failing call still records its question exactly once.
    QCOMPARE(QuestionBox::asked().size(), 1);
}

QTEST_MAIN(tst_QuestionBox)
#include "tst_questionbox.moc"
