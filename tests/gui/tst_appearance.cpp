// How the program looks on any desktop: its window title is its own, Qt's dialogs speak French,
// and a dark desktop palette leaves every text readable on Auric's light panels.

#include "../support.h"
#include "gui/application.h"
#include "gui/console.h"
#include "gui/dialogseams.h"
#include "gui/exclusionswindow.h"
#include "gui/filedialogs.h"
#include "gui/folderfield.h"
#include "gui/mainwindow.h"
#include "gui/selectiongrid.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void titleGetsNothingAppended();
    void qtDialogsSpeakFrench();
    void frenchOnAnyDesktop();
    void pickersAreQtsOwnFrenchDialogs();
    void pickerListsSpeakFrench();
    void darkDesktopPaletteKeepsTextsReadable();
    void everythingWhole_data();
    void everythingWhole();
    void everyInputHasAName();
    void fileNamesStayReadable();
    void calendarIsBlueAndCaptionsBold();
    void tabStopsFollowReadingOrderAndShowFocus();
    void dateModesTabStopIsTheChosenOne();
    void focusFramesAreMaroon();
    void enterPressesTheFocusedButton();
    void panelThreeTakesTheFreeWidth();
};

void TestAppearance::initTestCase()
{
    QVERIFY(UseOwnConfigFolder());
}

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

// This test runs with LANG=C.UTF-8 (under wine, an English system): the calendar, the console's
// dates and Qt's dialogs still speak French.
void TestAppearance::frenchOnAnyDesktop()
{
    QVERIFY(QLocale::system().language() != QLocale::French);
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    TForm1 form;
    const WindowView view(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QDate day(2026, 12, 12);
    view.find<QCalendarWidget>("Calendar1")->setSelectedDate(day);
    form.Calendar1Click();
    const auto *month = view.find<QCalendarWidget>("Calendar1")
                            ->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("décembre"));
    const auto *days = view.find<QCalendarWidget>("Calendar1")->findChild<QTableView *>();
    QVERIFY(days);
    QStringList header;
    for (int column = 1; column <= 7; ++column)
        header << days->model()->index(0, column).data().toString();
    QCOMPARE(header.join(u' '), QStringLiteral("L M M J V S D"));
    QVERIFY2(view.consoleText().contains(QStringLiteral("\"le sam. 12 déc. 2026\"")),
             qPrintable(view.consoleText()));
    QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1\u202f234,50"));
}

void TestAppearance::pickersAreQtsOwnFrenchDialogs()
{
    SetUpApplication(*qApp);
    const QTemporaryDir start;
    const std::unique_ptr<QFileDialog> folder = FileDialogs::folderDialog(nullptr, start.path());
    folder->show();
    QVERIFY(QTest::qWaitForWindowExposed(folder.get()));
    QVERIFY(folder->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(folder->windowTitle(), QStringLiteral("Choisir un dossier"));
    QCOMPARE(folder->fileMode(), QFileDialog::Directory);
    const auto *filter = folder->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(filter && !filter->isVisible());
    const auto *buttons = folder->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
    const auto *lookIn = folder->findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    QCOMPARE(lookIn->text(), QStringLiteral("Voir dans :"));
    folder->close();

    const OpenFileSetup setup{QStringLiteral("Localisez le fichier 7z.exe"),
                              QStringLiteral("7Z.Exe (*.exe)"), QStringLiteral("EXE"), start.path(),
                              QStringLiteral("7z.exe")};
    const std::unique_ptr<QFileDialog> file = FileDialogs::fileDialog(nullptr, setup);
    QVERIFY(file->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(file->windowTitle(), setup.title);
    QCOMPARE(file->nameFilters(), QStringList{setup.filter});
}

// On a desktop that does not speak French, the pickers' lists write sizes, dates and kinds in
// French, and the date column shows its whole caption and a whole date.
void TestAppearance::pickerListsSpeakFrench()
{
    QVERIFY(QLocale::system().language() != QLocale::French);
    SetUpApplication(*qApp);
    const QTemporaryDir start;
    const QDateTime written(QDate(2026, 12, 13), QTime(14, 5));
    const QString file = QDir(start.path()).filePath(QStringLiteral("notes.txt"));
    QVERIFY(WriteStampedFile(file, QByteArray(39, 'x'), written));
    QVERIFY(QDir(start.path()).mkdir(QStringLiteral("Photos")));
    const OpenFileSetup setup{QStringLiteral("Ouvrir"), QStringLiteral("Texte (*.txt)"),
                              QStringLiteral("txt"), start.path(), QString()};
    const std::unique_ptr<QFileDialog> dialog = FileDialogs::fileDialog(nullptr, setup);
    auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(list);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const auto row = [list](const QString &name) {
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
            if (list->model()->index(r, 0, root).data().toString() == name)
                return r;
        return -1;
    };
    QTRY_VERIFY(row(QStringLiteral("notes.txt")) >= 0 && row(QStringLiteral("Photos")) >= 0);
    const auto cell = [list, &row](const QString &name, int column) {
        return list->model()->index(row(name), column, list->rootIndex()).data().toString();
    };
    QCOMPARE(cell(QStringLiteral("notes.txt"), 1), QStringLiteral("39 octets"));
    QCOMPARE(cell(QStringLiteral("notes.txt"), 3), QStringLiteral("13/12/2026 14:05"));
    QCOMPARE(cell(QStringLiteral("Photos"), 1), QString());
    QCOMPARE(cell(QStringLiteral("Photos"), 2), QStringLiteral("Dossier"));
    // Qt's French caption of the date column, whole, and a whole date below it.
    const QHeaderView *header = list->header();
    const QString caption = list->model()->headerData(3, Qt::Horizontal).toString();
    QVERIFY2(caption == QStringLiteral("Dernière modification") ||
                 caption == QStringLiteral("Date de modification"),
             qPrintable(caption));
    QVERIFY2(header->fontMetrics().horizontalAdvance(caption) < header->sectionSize(3),
             qPrintable(QString::number(header->sectionSize(3))));
    QVERIFY(header->sectionSizeHint(3) <= header->sectionSize(3));
    QVERIFY(list->fontMetrics().horizontalAdvance(cell(QStringLiteral("notes.txt"), 3)) <
            header->sectionSize(3));
    // Every column shows whole in the list, without scrolling.
    QTRY_COMPARE(header->sectionViewportPosition(3) + header->sectionSize(3),
                 list->viewport()->width());

    // The folder picker's list too.
    const std::unique_ptr<QFileDialog> folders = FileDialogs::folderDialog(nullptr, start.path());
    auto *folderList = folders->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(folderList);
    folders->setViewMode(QFileDialog::Detail);
    folders->show();
    QTRY_VERIFY(folderList->model()->rowCount(folderList->rootIndex()) == 1);
    QCOMPARE(folderList->model()->index(0, 2, folderList->rootIndex()).data().toString(),
             QStringLiteral("Dossier"));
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

void TestAppearance::everythingWhole_data()
{
    QTest::addColumn<bool>("minimum");
    QTest::newRow("designed size") << false;
    QTest::newRow("minimum size") << true;
}

// The "Actions" group is drawn whole inside "Dates", the date modes and the button captions are
// not cut, and status panels 1 and 2 hold their usual texts: at the designed size and at the
// smallest the window can take.
void TestAppearance::everythingWhole()
{
    QFETCH(bool, minimum);
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    TForm1 form;
    const WindowView view(&form);
    form.resize(682, 628);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (minimum) {
        form.resize(1, 1);
        QTRY_COMPARE(form.size(), form.minimumSize());
    }
    const QRect actions(
        view.find<QGroupBox>("GroupBox3")->mapTo(view.find<QGroupBox>("GroupBox2"), QPoint(0, 0)),
        view.find<QGroupBox>("GroupBox3")->size());
    QVERIFY2(view.find<QGroupBox>("GroupBox2")->rect().contains(actions),
             qPrintable(QStringLiteral("%1 in %2")
                            .arg(actions.bottom())
                            .arg(view.find<QGroupBox>("GroupBox2")->height())));
    QVERIFY(view.find<QGroupBox>("GroupBox3")->height() >=
            view.find<QGroupBox>("GroupBox3")->minimumSizeHint().height());
    for (QAbstractButton *mode : view.find<QButtonGroup>("RadioGroup_DATEButtons")->buttons())
        QVERIFY2(mode->width() >= mode->sizeHint().width(), qPrintable(mode->text()));
    QVERIFY(view.find<QToolButton>("btn_SEL")->width() >=
            view.find<QToolButton>("btn_SEL")->sizeHint().width());
    const QStringList usual[4] = {
        {}, {QStringLiteral("85600/101000")}, {QStringLiteral("Taille = 11390,25 Mo")}, {}};
    for (int panel = 1; panel <= 2; ++panel) {
        const QLabel *label = view.panel(panel);
        for (const QString &text : usual[panel])
            QVERIFY2(label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width(),
                     qPrintable(text));
    }
}

// Every control the keyboard reaches in both windows has a name a screen reader can say.
void TestAppearance::everyInputHasAName()
{
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    const std::unique_ptr<TForm1> form = NewForm();
    const WindowView view(form.get());
    form->show();
    view.find<TForm_exclu>("Form_exclu")->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.find<TForm_exclu>("Form_exclu")));
    QCOMPARE(view.find<QToolButton>("btn_CANCEL1")->accessibleName(), QStringLiteral("Annuler"));
    QCOMPARE(view.find<QToolButton>("btn_CANCEL1")->toolTip(), QStringLiteral("Annuler"));
    int inputs = 0;
    for (QWidget *window : {static_cast<QWidget *>(form.get()),
                            static_cast<QWidget *>(view.find<TForm_exclu>("Form_exclu"))}) {
        for (QWidget *input : window->findChildren<QWidget *>()) {
            if (!input->isVisible() || !(input->focusPolicy() & Qt::TabFocus))
                continue;
            ++inputs;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(input);
            QVERIFY(accessible);
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
                     qPrintable(input->objectName() + u' ' + input->metaObject()->className()));
        }
    }
    QVERIFY(inputs >= 15);
}

// Tab goes through the window in reading order, and every control it reaches looks different
// while it has the focus.
void TestAppearance::tabStopsFollowReadingOrderAndShowFocus()
{
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    TForm1 form;
    const WindowView view(&form);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    view.find<QCalendarWidget>("Calendar1")->setFocus();
    QList<QWidget *> stops;
    QStringList unmarked;
    for (int i = 0; i < 40; ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (stops.contains(focused))
            break;
        stops.append(focused);
        const QImage withFocus = focused->grab().toImage();
        QTest::keyClick(focused, Qt::Key_Tab);
        if (focused->grab().toImage() == withFocus)
            unmarked << focused->objectName();
    }
    const QList<QWidget *> readingOrder = {
        view.find<QCalendarWidget>("Calendar1")->findChild<QTableView *>(),
        view.find<QLineEdit>("Edit_Masque"),
        view.find<QButtonGroup>("RadioGroup_DATEButtons")->checkedButton(),
        view.find<QToolButton>("btn_SEL"),
        view.find<QToolButton>("btn_CANCEL1"),
        view.find<QListWidget>("ListBox_PATH"),
        view.find<QTableView>("ValueListEditor1"),
        view.console(),
        view.find<QComboBox>("JvComboSources"),
        view.find<FolderField>("DirSOURCE")->edit(),
        view.find<FolderField>("DirSOURCE")->browseButton(),
        view.find<FolderField>("DirCIBLE")->edit(),
        view.find<FolderField>("DirCIBLE")->browseButton(),
        view.find<QComboBox>("JvComboCibles")};
    QCOMPARE(stops, readingOrder);
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u' ')));

    // Space and Enter act on the control that has the focus, never on another one.
    QSignalSpy selections(view.find<QAction>("act_BtnSEL"), &QAction::triggered);
    for (QWidget *stop : std::as_const(stops)) {
        if (stop == view.find<QToolButton>("btn_SEL"))
            continue;
        stop->setFocus();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(stop, key);
    }
    QCOMPARE(selections.count(), 0);
    view.find<QToolButton>("btn_SEL")->setFocus();
    QTest::keyClick(view.find<QToolButton>("btn_SEL"), Qt::Key_Space);
    QCOMPARE(selections.count(), 1);
    view.find<QToolButton>("btn_SEL")->setFocus();
    QTest::keyClick(view.find<QToolButton>("btn_SEL"), Qt::Key_Return);
    QCOMPARE(selections.count(), 2);
}

// Tab reaches the date modes at the chosen one, whichever it is.
void TestAppearance::dateModesTabStopIsTheChosenOne()
{
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    TForm1 form;
    const WindowView view(&form);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *modes = view.find<QButtonGroup>("RadioGroup_DATEButtons");
    for (const int mode : {2, 0, 1}) {
        modes->button(mode)->click();
        view.find<QLineEdit>("Edit_Masque")->setFocus();
        QTest::keyClick(view.find<QLineEdit>("Edit_Masque"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), modes->button(mode));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view.find<QToolButton>("btn_SEL"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), modes->button(mode));
    }
    // The arrow keys choose the next mode, which becomes the Tab stop.
    QTest::keyClick(modes->button(1), Qt::Key_Right);
    QVERIFY(modes->button(2)->isChecked());
    view.find<QLineEdit>("Edit_Masque")->setFocus();
    QTest::keyClick(view.find<QLineEdit>("Edit_Masque"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), modes->button(2));
}

namespace
{

// The pixels along a widget's frame, two pixels thick, that differ from a colour; the corners
// are left out, where a frame may be rounded.
QStringList FramePixelsNotOf(QWidget *widget, const QColor &colour)
{
    const QImage image = widget->grab().toImage();
    QStringList wrong;
    const auto check = [&](int x, int y) {
        if (image.pixelColor(x, y) != colour)
            wrong << QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(image.pixelColor(x, y).name());
    };
    for (int x = 3; x < image.width() - 3; ++x)
        for (const int y : {0, 1, image.height() - 2, image.height() - 1})
            check(x, y);
    for (int y = 3; y < image.height() - 3; ++y)
        for (const int x : {0, 1, image.width() - 2, image.width() - 1})
            check(x, y);
    return wrong;
}

} // namespace

// Every control that takes the focus is framed in the same maroon as a text field with the focus,
// in the main window and in the exclusions window.
void TestAppearance::focusFramesAreMaroon()
{
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    const std::unique_ptr<TForm1> form = NewForm();
    const WindowView view(form.get());
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *mask = view.find<QLineEdit>("Edit_Masque");
    mask->setFocus();
    const QColor maroon = mask->grab().toImage().pixelColor(0, mask->height() / 2);
    QCOMPARE(maroon, QColor(0x80, 0, 0));
    const QList<QWidget *> stops = {
        view.find<QButtonGroup>("RadioGroup_DATEButtons")->checkedButton(), view.console(),
        view.find<QListWidget>("ListBox_PATH"), view.find<QTableView>("ValueListEditor1")};
    for (QWidget *stop : stops) {
        stop->setFocus();
        QVERIFY(stop->hasFocus());
        const QStringList wrong = FramePixelsNotOf(stop, maroon);
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(stop->objectName() + u' ' + wrong.mid(0, 5).join(u' ')));
    }
    auto *exclusions = view.find<TForm_exclu>("Form_exclu");
    exclusions->show();
    QVERIFY(QTest::qWaitForWindowExposed(exclusions));
    // A tool window counts as active with its owner: the exclusions window is made the active
    // one, as a click in it does.
    exclusions->windowHandle()->requestActivate();
    QTRY_COMPARE(QApplication::activeWindow(), exclusions);
    auto *list = view.find<QListWidget>("Liste_EXCLUS");
    list->setFocus();
    QVERIFY(list->hasFocus());
    const QStringList wrong = FramePixelsNotOf(list, maroon);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join(u' ')));
}

// Enter presses every button of the window that has the focus, as Space does: its handler runs.
void TestAppearance::enterPressesTheFocusedButton()
{
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    TForm1 form;
    const WindowView view(&form);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QStringList buttons;
    for (QAbstractButton *button : form.findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(&form) || !(button->focusPolicy() & Qt::TabFocus) ||
            !(qobject_cast<QToolButton *>(button) || qobject_cast<QPushButton *>(button)))
            continue;
        buttons << button->objectName();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            button->setFocus();
            QSignalSpy pressed(button, &QAbstractButton::clicked);
            QTest::keyClick(button, key,
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QVERIFY2(pressed.count() == 1, qPrintable(button->objectName()));
        }
    }
    QVERIFY2(buttons.size() >= 4, qPrintable(buttons.join(u' ')));
    QSignalSpy selections(view.find<QAction>("act_BtnSEL"), &QAction::triggered);
    view.find<QToolButton>("btn_SEL")->setFocus();
    QTest::keyClick(view.find<QToolButton>("btn_SEL"), Qt::Key_Return);
    QCOMPARE(selections.count(), 1);
}

// Panel 3 takes the width the other panels leave, up to the size grip, and its tooltip holds its
// whole text.
void TestAppearance::panelThreeTakesTheFreeWidth()
{
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    TForm1 form;
    const WindowView view(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString hint = QStringLiteral("OK  Attendez le message \"Everything is OK\" ! de 109 "
                                        "fichiers déc. 2026 terminée en 12,345 secondes");
    form.APP_ShowHINT(hint);
    QLabel *panel = view.panel(3);
    QCOMPARE(panel->text(), hint);
    QCOMPARE(panel->toolTip(), hint);
    auto *bar = view.find<QStatusBar>("StatusBar1");
    for (const int width : {682, 1000}) {
        form.resize(width, 628);
        QTRY_COMPARE(form.width(), width);
        QTRY_COMPARE(bar->width(), width);
        const QSizeGrip *grip = bar->findChild<QSizeGrip *>();
        const int end = grip && grip->isVisible() ? grip->geometry().left() : bar->width();
        // What is left between the panel and the grip: the layout's spacing.
        const int left = end - panel->geometry().right() - 1;
        QVERIFY2(left >= 0 &&
                     left <= 2 * bar->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) + 2,
                 qPrintable(QStringLiteral("%1 pixels left of %2").arg(left).arg(width)));
    }
    // The window does not grow for a long text.
    form.APP_ShowHINT(hint.repeated(10));
    QCOMPARE(form.width(), 1000);
    QCOMPARE(panel->toolTip(), hint.repeated(10));
}

// At the designed width a long path keeps its end, the file's own name, and its tooltip shows it
// whole.
void TestAppearance::fileNamesStayReadable()
{
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    TForm1 form;
    const WindowView view(&form);
    form.resize(682, 628);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString path = QStringLiteral("/home/utilisateur/Documents/Projets/2026/Clients/"
                                        "Entreprise Durand et fils/Devis/devis-2026-12-11.odt");
    view.grid()->appendRow(path, QStringLiteral("11/12/2026 10:15:07"));
    view.grid()->flush();
    const QModelIndex cell = view.grid()->index(0, 0);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), path);
    const QFontMetrics metrics(view.find<QTableView>("ValueListEditor1")->font());
    const int width =
        view.find<QTableView>("ValueListEditor1")->columnWidth(0) - 2 * metrics.averageCharWidth();
    const QString shown =
        metrics.elidedText(path, view.find<QTableView>("ValueListEditor1")->textElideMode(), width);
    QVERIFY2(shown != path, qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("devis-2026-12-11.odt")), qPrintable(shown));
}

// The calendar in its blue (red 0, green 128, blue 255) around a light blue month area; the mask's
// label and the captions "Dates" and of the files' group in bold, not what they hold.
void TestAppearance::calendarIsBlueAndCaptionsBold()
{
    SetUpApplication(*qApp);
    SwitchDialogsToTestMode();
    TForm1 form;
    const WindowView view(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(view.find<QLabel>("Label2")->font().bold());
    QVERIFY(view.find<QGroupBox>("GroupBox2")->font().bold());
    QVERIFY(view.find<QGroupBox>("group_FICHIERS")->font().bold());
    QVERIFY(!view.find<QGroupBox>("GroupBox3")->font().bold());
    for (const char *inside : {"Edit_Masque", "ValueListEditor1", "btn_SEL"})
        QVERIFY2(!view.find<QWidget>(inside)->font().bold(), inside);
    QVERIFY(!view.find<QButtonGroup>("RadioGroup_DATEButtons")->button(0)->font().bold());
    auto *bar = view.find<QCalendarWidget>("Calendar1")
                    ->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    QVERIFY(bar);
    const QImage barImage = bar->grab().toImage();
    QCOMPARE(barImage.pixelColor(bar->width() / 2, 1), QColor(0, 128, 255));
    const auto *days = view.find<QCalendarWidget>("Calendar1")->findChild<QTableView *>();
    const QColor month = days->palette().color(QPalette::Base);
    QVERIFY2(month.blue() > 240 && month.red() < month.blue() && month.lightness() > 200,
             qPrintable(month.name()));
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
