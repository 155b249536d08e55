/*
 * Tests SelectionGridModel, a two-column model of paths and values that collects appended rows and
 * shows them to views only on flush(). Each test wraps the model in CheckedModel, so Qt's model
 * tester checks every signal it emits. Rows added with appendRow() can be read through path() and
 * value(), and changed with setValue(), before they are flushed. flush() then announces all
 * pending rows in one rowsInserted. The model also keeps lists reached through rows(): clear()
 * empties only the grid, clearAll() empties both, and setListResult() writes a result text into
 * the lists alone.
 */
#include "core/error.h"
#include "core/nativepath.h"
#include "gui/selectiongrid.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class tst_SelectionGrid : public QObject
{
    Q_OBJECT

private slots:
    void rowsReachViewsInOneInsertion();
    void rowsWaitForTheFlush();
    void pathWithEqualsShowsWhole_data();
    void pathWithEqualsShowsWhole();
    void pathOutsideUtf8ShowsReplacement();
    void setValue_data();
    void setValue();
    void clearDropsRowsAndPendingRows();
    void findFirstContaining_data();
    void findFirstContaining();
    void gridClearKeepsTheLists();
};

// Every test model runs under the model tester, which fails on any inconsistent signal.
struct CheckedModel {
    // Declared before the tester, so the tester is built on an existing model and destroyed before
    // it.
    SelectionGridModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

static QString RowPath(int row)
{
    // Ten rows per folder: row 23 gives /data/src/folder2/file23.txt.
    return QStringLiteral("/data/src/folder%1/file%2.txt").arg(row / 10).arg(row);
}

void tst_SelectionGrid::rowsReachViewsInOneInsertion()
{
    CheckedModel m;
    QSignalSpy inserted(&m.model, &QAbstractItemModel::rowsInserted);

    for (int row = 0; row < 1000; ++row)
        m.model.appendRow(RowPath(row), QStringLiteral("01/02/23 10:15:7"));
    // Appended rows are pending: views see no rows yet, while path() can already read row 999.
    QCOMPARE(m.model.rowCount(), 0);
    QCOMPARE(m.model.path(999), RowPath(999));

    m.model.flush();
    QCOMPARE(m.model.rowCount(), 1000);
    // All 1000 rows arrive in a single rowsInserted, with first 0 and last 999.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 999);

    // A flush with nothing pending emits nothing.
    m.model.flush();
    QCOMPARE(inserted.size(), 1);

    m.model.appendRow(RowPath(1000), QStringLiteral("01/02/23 10:15:8"));
    m.model.appendRow(RowPath(1001), QStringLiteral("01/02/23 10:15:9"));
    m.model.flush();
    // The next flush announces only the rows added since, 1000 to 1001, after the existing ones.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[1][1].toInt(), 1000);
    QCOMPARE(inserted[1][2].toInt(), 1001);
    QCOMPARE(m.model.data(m.model.index(1001, 0), Qt::DisplayRole).toString(), RowPath(1001));
}

void tst_SelectionGrid::rowsWaitForTheFlush()
{
    // The event loop runs after every folder of a walk; painting is the walk's own choice.
    CheckedModel m;
    QSignalSpy inserted(&m.model, &QAbstractItemModel::rowsInserted);
    for (int row = 0; row < 50; ++row)
        m.model.appendRow(RowPath(row), QString());
    // Processing events does not flush, so rows stay pending until flush() is called.
    QCoreApplication::processEvents();
    QCOMPARE(m.model.rowCount(), 0);

    m.model.flush();
    QCOMPARE(m.model.rowCount(), 50);
    QCOMPARE(inserted.size(), 1);
}

void tst_SelectionGrid::pathWithEqualsShowsWhole_data()
{
    // Paths with '=' in file names, in folder names, and as the whole last part, plus an empty
    // value; each path must appear whole in column 0.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "/data/src/a.txt"
                           << "01/02/23 10:15:7";
    QTest::newRow("equals in a name") << "/data/src/x=1.txt"
                                      << "01/02/23 10:15:7";
    QTest::newRow("equals in folders") << "/data/a=b/c=/=d.txt"
                                       << "Créé";
    QTest::newRow("empty value") << "/data/src/=" << QString();
}

void tst_SelectionGrid::pathWithEqualsShowsWhole()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    CheckedModel m;
    // A first row puts the tested row at index 1, so the checks cannot pass by reading row 0.
    m.model.appendRow(QStringLiteral("/data/src/first.txt"), QStringLiteral("Conservé"));
    m.model.appendRow(path, value);
    m.model.flush();

    QCOMPARE(m.model.columnCount(), 2);
    QCOMPARE(m.model.data(m.model.index(1, 0), Qt::DisplayRole).toString(), path);
    QCOMPARE(m.model.data(m.model.index(1, 1), Qt::DisplayRole).toString(), value);
    QCOMPARE(m.model.path(1), path);
    QCOMPARE(m.model.value(1), value);
    QCOMPARE(m.model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Fichier");
    QCOMPARE(m.model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Date");
}

// The grid shows U+FFFD for a byte outside UTF-8 (on Windows, an unpaired surrogate) and keeps the
// path that converts back to it; a found folder, shown the same way, finds its row.
void tst_SelectionGrid::pathOutsideUtf8ShowsReplacement()
{
    CheckedModel m;
#ifdef Q_OS_WIN
    const platform::NativeString bytes = L"C:\\data\\dir-\xD800t\xDC00\\caf\xDFFF.txt";
    const platform::NativeString plain = L"C:\\data\\a.txt";
    const platform::NativeString folder = L"dir-\xD800t\xDC00\\";
    const QString shown = QStringLiteral("C:\\data\\dir-\uFFFDt\uFFFD\\caf\uFFFD.txt");
#else
    const platform::NativeString bytes = "/data/dir-\xE9t\xE9/caf\xE9.txt";
    const platform::NativeString plain = "/data/a.txt";
    const platform::NativeString folder = "dir-\xE9t\xE9/";
    const QString shown = QStringLiteral("/data/dir-\uFFFDt\uFFFD/caf\uFFFD.txt");
#endif
    m.model.appendRow(PathFromNative(plain), QStringLiteral("Créé"));
    m.model.appendRow(PathFromNative(bytes), QStringLiteral("Créé"));
    m.model.flush();

    QCOMPARE(m.model.data(m.model.index(1, 0), Qt::DisplayRole).toString(), shown);
    // The kept path converts back to the exact native string, even though the display replaced
    // those characters with U+FFFD.
    QCOMPARE(PathToNative(m.model.path(1)), bytes);
    // The folder is put into display form the same way as the grid text, so the search matches the
    // replaced characters and finds row 1 rather than the plain row 0.
    QCOMPARE(m.model.findFirstContaining(DisplayPath(PathFromNative(folder))), 1);
}

void tst_SelectionGrid::setValue_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("flushed");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("error");
    // Rows 0 to 2 are valid whether flushed or not; -1, 3, and 0 on an empty grid raise an error
    // naming the bad index.
    QTest::newRow("first row") << 3 << true << 0 << QString();
    QTest::newRow("last row") << 3 << true << 2 << QString();
    QTest::newRow("row not yet shown") << 3 << false << 1 << QString();
    QTest::newRow("one past the end") << 3 << true << 3 << "Index de liste hors limites (3)";
    QTest::newRow("negative") << 3 << true << -1 << "Index de liste hors limites (-1)";
    QTest::newRow("empty grid") << 0 << true << 0 << "Index de liste hors limites (0)";
}

void tst_SelectionGrid::setValue()
{
    QFETCH(int, rows);
    QFETCH(bool, flushed);
    QFETCH(int, row);
    QFETCH(QString, error);
    CheckedModel m;
    for (int i = 0; i < rows; ++i)
        m.model.appendRow(RowPath(i), QStringLiteral("01/02/23 10:15:7"));
    if (flushed)
        m.model.flush();
    // The spy is created after the flush, so only the signals from setValue() are counted.
    QSignalSpy changed(&m.model, &QAbstractItemModel::dataChanged);

    try {
        m.model.setValue(row, QStringLiteral("Remplacé"));
        // Reached only when no exception was thrown, which must match a row with no expected
        // error.
        QVERIFY2(error.isEmpty(), "no error raised");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(), error);
        // A rejected index emits no dataChanged.
        QCOMPARE(changed.size(), 0);
        return;
    }
    QCOMPARE(m.model.value(row), QStringLiteral("Remplacé"));
    QCOMPARE(m.model.path(row), RowPath(row));
    if (flushed) {
        // A shown row emits one dataChanged covering only its value cell, in column 1.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex(), m.model.index(row, 1));
        QCOMPARE(changed[0][1].toModelIndex(), m.model.index(row, 1));
        QCOMPARE(m.model.data(m.model.index(row, 1), Qt::DisplayRole).toString(), "Remplacé");
    } else {
        // A pending row has nothing shown to update, so no signal is emitted; the new value
        // appears once the row is flushed.
        QCOMPARE(changed.size(), 0);
        m.model.flush();
        QCOMPARE(m.model.data(m.model.index(row, 1), Qt::DisplayRole).toString(), "Remplacé");
    }
}

void tst_SelectionGrid::clearDropsRowsAndPendingRows()
{
    CheckedModel m;
    m.model.appendRow(RowPath(0), QStringLiteral("Créé"));
    m.model.flush();
    m.model.appendRow(RowPath(1), QStringLiteral("Créé"));

    // clear() drops both the shown row and the pending one.
    m.model.clear();
    QCOMPARE(m.model.rowCount(), 0);
    // path() out of range returns an empty string, while setValue() throws.
    QCOMPARE(m.model.path(0), QString());
    QVERIFY_THROWS_EXCEPTION(TarselError, m.model.setValue(0, QStringLiteral("Créé")));
    // The dropped pending row must not come back from queued work.
    QCoreApplication::processEvents();
    QCOMPARE(m.model.rowCount(), 0);

    // Rows appended after clear() start again at row 0.
    m.model.appendRow(RowPath(2), QStringLiteral("Ignoré"));
    m.model.flush();
    QCOMPARE(m.model.rowCount(), 1);
    QCOMPARE(m.model.path(0), RowPath(2));
}

void tst_SelectionGrid::findFirstContaining_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    // Matching is a case-sensitive substring search that returns the first matching row, or -1;
    // empty text matches no row even though every path contains it.
    QTest::newRow("empty text matches nothing") << QString() << -1;
    QTest::newRow("absent") << "/nowhere/" << -1;
    QTest::newRow("first of several") << "sub/" << 0;
    // In rows 0 and 1, sub/ follows deep/, not src/, so row 2 is the first match.
    QTest::newRow("later folder") << "src/sub/" << 2;
    // Rows 0 to 2 contain only lower-case sub/, so the upper-case text first matches row 3.
    QTest::newRow("case counts") << "SUB/" << 3;
    QTest::newRow("file name") << "b.txt" << 1;
}

void tst_SelectionGrid::findFirstContaining()
{
    QFETCH(QString, text);
    QFETCH(int, row);
    CheckedModel m;
    // A folder name can also occur deeper in the tree: the first row that contains it wins.
    const QStringList paths = {"/data/src/deep/sub/a.txt", "/data/src/deep/sub/b.txt",
                               "/data/src/sub/c.txt", "/data/src/SUB/d.txt"};
    for (const QString &path : paths)
        m.model.appendRow(path, QStringLiteral("Créé"));
    m.model.flush();

    QCOMPARE(m.model.findFirstContaining(text), row);
}

// "Tout Effacer" empties the grid while the hidden lists keep their rows and texts; a new
// selection clears both, and the grid's rows are the lists' rows again.
void tst_SelectionGrid::gridClearKeepsTheLists()
{
    CheckedModel m;
    m.model.appendRow(RowPath(0), QStringLiteral("date 0"));
    m.model.appendRow(RowPath(1), QStringLiteral("date 1"));
    m.model.flush();
    // setValue() changes only the grid value: the list text for row 1 stays date 1.
    m.model.setValue(1, QStringLiteral("Créé"));
    // setListResult() changes only the list text, here to the word for Replaced, and leaves row
    // 0's grid value as date 0.
    m.model.setListResult(0, RowResult::Replaced);
    QCOMPARE(m.model.value(0), QStringLiteral("date 0"));
    QCOMPARE(m.model.rows().text(0), QStringLiteral("Remplacé"));
    QCOMPARE(m.model.rows().text(1), QStringLiteral("date 1"));

    // clear() empties the grid but keeps both list rows and their texts.
    m.model.clear();
    QCOMPARE(m.model.rowCount(), 0);
    QCOMPARE(m.model.rows().size(), 2);
    QCOMPARE(m.model.rows().path(1), RowPath(1));
    QCOMPARE(m.model.rows().text(0), QStringLiteral("Remplacé"));
    // The grid has no row 0 left to set, while the lists still accept results for their rows.
    QVERIFY_THROWS_EXCEPTION(TarselError, m.model.setValue(0, QStringLiteral("Créé")));
    m.model.setListResult(1, RowResult::Failed);
    QCOMPARE(m.model.rows().text(1), QStringLiteral("Echec"));
    // Index 2 is past the two list rows.
    QVERIFY_THROWS_EXCEPTION(TarselError, m.model.setListResult(2, RowResult::Failed));

    // clearAll() empties the lists as well.
    m.model.clearAll();
    QCOMPARE(m.model.rows().size(), 0);
    m.model.appendRow(RowPath(5), QStringLiteral("date 5"));
    m.model.flush();
    QCOMPARE(m.model.rowCount(), 1);
    // After a new selection, grid row 0 and list row 0 hold the same path and text.
    QCOMPARE(m.model.path(0), m.model.rows().path(0));
    QCOMPARE(m.model.value(0), m.model.rows().text(0));
}

// The model needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_SelectionGrid)
#include "tst_selectiongrid.moc"
