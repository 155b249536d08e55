/*
 * Tests how a window's placement is stored in a settings file, read back from it, and fitted to
 * the available screen area. init() gives each test its own temporary settings file, and
 * writeSettings() puts raw INI text into it so that reading can be tested apart from writing. A
 * placement is stored as the frame's outer corner followed by the inner size. It sits under a
 * section named by ExeBaseName(false), with a key equal to the window's object name.
 * PlacementWithin() is tested as pure geometry, and the last test checks the same rule on a real
 * window that is shown and framed.
 */
#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"
#include "gui/placement.h"

#include <QFile>
#include <QMargins>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

class tst_Placement : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void placementRoundTrip();
    void placementLimits_data();
    void placementLimits();
    void badPlacement_data();
    void badPlacement();
    void frameStaysOnScreen_data();
    void frameStaysOnScreen();
    void shownWindowKeepsItsFrameOnScreen();

private:
    void writeSettings(const QByteArray &text);

    // Recreated in init() before each test; replacing it destroys the previous directory, so no
    // settings file carries over from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;
};

void tst_Placement::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = m_dir->filePath(QStringLiteral("tarsel@user-host.INI"));
}

void tst_Placement::writeSettings(const QByteArray &text)
{
    // The text replaces any earlier content, and the file is closed when it goes out of scope,
    // before the caller reads it.
    QFile file(m_settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void tst_Placement::placementRoundTrip()
{
    QWidget window;
    window.setObjectName(QStringLiteral("Form1"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window is already shown, so frameGeometry() includes the platform frame: the stored left
    // and top come from the outer corner, while width and height stay the inner 310 and 220.
    window.move(40, 30);
    window.resize(310, 220);
    const QRect saved = window.frameGeometry();

    // Outer position, size inside the frame.
    SaveFormPlacement(&window, m_settings);
    QCOMPARE(IniReadString(ExeBaseName(false), QStringLiteral("Form1"), QString(), m_settings),
             QStringLiteral("%1:%2:310:220").arg(saved.left()).arg(saved.top()));

    // Moving and resizing first makes the comparison prove that loading restores the saved frame
    // rather than leaving the window untouched.
    window.move(120, 90);
    window.resize(200, 150);
    LoadFormPlacement(&window, m_settings);
    QCOMPARE(window.frameGeometry(), saved);

    // Loaded before the window is shown, as at start: it opens as it was, it does not grow.
    QWidget restarted;
    restarted.setObjectName(QStringLiteral("Form1"));
    LoadFormPlacement(&restarted, m_settings);
    restarted.show();
    QVERIFY(QTest::qWaitForWindowExposed(&restarted));
    QCOMPARE(restarted.frameGeometry(), saved);
}

void tst_Placement::placementLimits_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QRect>("expected");

    // Expected rectangles come from the primary screen's available area, so the cases hold on any
    // machine. A stored 5000:-20:3000:3000 becomes the whole area, and on an area of 0,0 1920x1040
    // the second case expects 0,950 120x90.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int presentWidth = 300;
    // The window stays inside the available area, all four edges.
    QTest::newRow("beyond the work area") << QByteArray("5000:-20:3000:3000") << area;
    // A left below the area's left edge is raised to it, and a top past the bottom is pulled up
    // until the window's bottom meets the area's.
    QTest::newRow("negative left and low top")
        << QByteArray("-50:5000:120:90")
        << QRect(area.left(), area.top() + area.height() - 90, 120, 90);
    // A left equal to the area's right boundary lies just past it, so the window moves left by its
    // own width until its right edge touches that boundary.
    QTest::newRow("left at the work area's width")
        << QByteArray::number(area.left() + area.width()) + ":" +
               QByteArray::number(area.top() + 10) + ":120:90"
        << QRect(area.left() + area.width() - 120, area.top() + 10, 120, 90);
    // Width and height fit but the bottom overflows by 250, so only the top moves, up to the
    // area's bottom minus 300.
    QTest::newRow("bottom below the work area, as on a small or scaled screen")
        << QByteArray::number(area.left() + 10) + ":" +
               QByteArray::number(area.top() + area.height() - 50) + ":200:300"
        << QRect(area.left() + 10, area.top() + area.height() - 300, 200, 300);
    // With no key stored, LoadFormPlacement leaves the geometry that the test set; presentWidth
    // repeats the 300 given to setGeometry().
    QTest::newRow("nothing stored")
        << QByteArray() << QRect(area.left() + 20, area.top() + 10, presentWidth, 200);
}

void tst_Placement::placementLimits()
{
    QFETCH(QByteArray, stored);
    QFETCH(QRect, expected);

    // An empty row writes nothing, so the settings file does not exist in the 'nothing stored'
    // case.
    if (!stored.isEmpty())
        writeSettings("[" + ExeBaseName(false).toUtf8() + "]\r\nForm_exclu=" + stored + "\r\n");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setObjectName(QStringLiteral("Form_exclu"));
    // The window is not shown, and the expected rectangles use the stored size unchanged as its
    // frame geometry.
    window.setGeometry(area.left() + 20, area.top() + 10, 300, 200);
    LoadFormPlacement(&window, m_settings);
    QCOMPARE(window.frameGeometry(), expected);
}

void tst_Placement::badPlacement_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("message");

    QTest::newRow("three parts") << QByteArray("10:20:300")
                                 << QStringLiteral("'' n'est pas une valeur entière correcte");
    QTest::newRow("a word") << QByteArray("10:abc:300:200")
                            << QStringLiteral("'abc' n'est pas une valeur entière correcte");
}

void tst_Placement::badPlacement()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, message);

    writeSettings("[" + ExeBaseName(false).toUtf8() + "]\r\nForm1=" + stored + "\r\n");
    QWidget window;
    window.setObjectName(QStringLiteral("Form1"));
    window.setGeometry(20, 10, 300, 200);
    try {
        LoadFormPlacement(&window, m_settings);
        QFAIL("a bad placement was accepted");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(), message);
    }
    // The geometry set before loading survives the error, so nothing is applied unless all four
    // parts parse.
    QCOMPARE(window.frameGeometry(), QRect(20, 10, 300, 200));
}

void tst_Placement::frameStaysOnScreen_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("expected");

    // A frame as a window manager draws it: a title bar and thin borders.
    const QMargins frame(1, 23, 1, 5);
    // The stored placement used by three rows; with frame margins 1,23,1,5 its outer size is 684
    // by 656.
    const QRect designed(420, 131, 682, 628);
    // The outer right edge would be 420+684 = 1104, so left becomes 1024-684 = 340. The outer
    // bottom 131+656 = 787 exceeds 768, so top becomes 768-656 = 112.
    QTest::newRow("designed placement on 1024x768")
        << designed << QRect(0, 0, 1024, 768) << frame << QRect(340, 112, 682, 628);
    // The outer height 628+15 = 643 cannot fit in 540, so the inner height shrinks to 540-15 = 525
    // with top 0, and left becomes 960-684 = 276.
    QTest::newRow("designed placement at 200 % on 1920x1080")
        << designed << QRect(0, 0, 960, 540) << QMargins(1, 12, 1, 3) << QRect(276, 0, 682, 525);
    // Both sizes shrink to the area less the frame, 1024-2 = 1022 and 768-28 = 740, placed at the
    // area's corner.
    QTest::newRow("stored on a larger screen")
        << QRect(5000, -20, 3000, 3000) << QRect(0, 0, 1024, 768) << frame
        << QRect(0, 0, 1022, 740);
    // A top above the area's top, here 32, is raised to it.
    QTest::newRow("below a panel at the top")
        << QRect(100, 0, 400, 300) << QRect(0, 32, 1024, 736) << frame << QRect(100, 32, 400, 300);
    QTest::newRow("inside, left as it is") << QRect(100, 100, 400, 300) << QRect(0, 0, 1024, 768)
                                           << frame << QRect(100, 100, 400, 300);
    // With zero margins only the inner rectangle is fitted: left becomes 1024-682 = 342, and the
    // bottom at 759 already fits.
    QTest::newRow("frame not known yet")
        << designed << QRect(0, 0, 1024, 768) << QMargins() << QRect(342, 131, 682, 628);
}

// The outer corner and the inner size, placed so that the frame too is inside the area.
void tst_Placement::frameStaysOnScreen()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, area);
    QFETCH(QMargins, frame);
    QFETCH(QRect, expected);

    const QRect placed = PlacementWithin(stored, area, frame);
    QCOMPARE(placed, expected);
    // marginsAdded grows the rectangle around the inner corner, and translating by the left and
    // top margins moves its corner back to the placed outer corner. That gives the full frame,
    // which must lie inside the area.
    QVERIFY(area.contains(placed.marginsAdded(frame).translated(frame.left(), frame.top())));
}

// A window placed for a larger screen has its frame, title bar and all, inside the screen once
// it is shown and framed.
void tst_Placement::shownWindowKeepsItsFrameOnScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The corner is just off the top-left, and the size is 500 by 400 larger than the available
    // area, so both position and size must be corrected.
    writeSettings("[" + ExeBaseName(false).toUtf8() +
                  "]\r\nForm1=-40:-30:" + QByteArray::number(area.width() + 500) + ":" +
                  QByteArray::number(area.height() + 400) + "\r\n");
    QWidget window;
    window.setObjectName(QStringLiteral("Form1"));
    LoadFormPlacement(&window, m_settings);
    // Requested before show(); the check below waits until the window is actually framed.
    KeepFrameOnScreen(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Without a real frame the containment check would pass trivially, so the test needs a
    // platform that decorates windows.
    QVERIFY2(window.frameGeometry() != window.geometry(), "the platform draws no frame");
    // QTRY_ keeps retrying because the frame and any correction may arrive after the first
    // exposure; on failure the message gives the frame's corner and size.
    QTRY_VERIFY2(area.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window.frameGeometry().left())
                                .arg(window.frameGeometry().top())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())));
    // Corrections made while showing do not count as a change; only a later move does.
    QVERIFY(!PlacementChangedSinceShown(&window));
    window.move(window.pos() + QPoint(5, 5));
    QVERIFY(PlacementChangedSinceShown(&window));
}

QTEST_MAIN(tst_Placement)
#include "tst_placement.moc"
