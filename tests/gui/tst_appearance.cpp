// How the program looks on any desktop: its window title is its own, Qt's dialogs speak French,
// and a dark desktop palette leaves every text readable on Auric's light panels.

#include "gui/application.h"
#include "gui/dialogseams.h"
#include "gui/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTest>

class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    void titleGetsNothingAppended();
    void qtDialogsSpeakFrench();
    void darkDesktopPaletteKeepsTextsReadable();
};

// The window system appends an application display name, when one is set, to every window title:
// none is set, so the display name follows the application name.
void TestAppearance::titleGetsNothingAppended()
{
    SetUpApplication(*qApp);
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Tarsel"));
    QApplication::setApplicationName(QStringLiteral("autre"));
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("autre"));
    QApplication::setApplicationName(QStringLiteral("Tarsel"));
}

void TestAppearance::qtDialogsSpeakFrench()
{
    SetUpApplication(*qApp);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Oui"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
}

void TestAppearance::darkDesktopPaletteKeepsTextsReadable()
{
    // A dark desktop theme: light texts on dark windows.
    QPalette dark(QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Base, Qt::black);
    QApplication::setPalette(dark);
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    TForm1 form;
    form.show();
    // Labels are dark on the light panels, the captions light on their gold bars.
    for (const QLabel *label : form.findChildren<QLabel *>()) {
        const int text = label->palette().color(QPalette::WindowText).lightness();
        const bool caption = label->objectName().endsWith(QStringLiteral("_title"));
        QVERIFY2(caption ? text > 200 : text < 100, qPrintable(label->objectName()));
    }
    QVERIFY(form.palette().color(QPalette::Window).lightness() > 200);
    QVERIFY(form.palette().color(QPalette::Base).lightness() > 200);
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
