#include "core/nativepath.h"
#include "core/selectionrows.h"

#include <QTest>

class TestSelectionRows : public QObject
{
    Q_OBJECT

private slots:
    void pathsComeBackAsTheyWere();
    void textsOfRowsAreTheirOwn();
};

// Each row gives back its path byte for byte, whatever its length and wherever its bytes lie in
// the shared blocks.
void TestSelectionRows::pathsComeBackAsTheyWere()
{
    using platform::NativeString;
#ifdef Q_OS_WIN
    // Windows names are UTF-16, unpaired surrogates included.
    const std::vector<NativeString> natives = {
        L"C:\\data\\src\\a.txt",
        L"C:\\data\\dir-\xD800t\xDC00\\caf\xDFFF.txt",
        L"C:\\data\\" + NativeString(300 * 1024, L'x') + L"\\longer-than-a-block.txt",
        L"",
        L"C:\\data\\src\\\u00E9t\u00E9=1.txt",
    };
#else
    const std::vector<NativeString> natives = {
        "/data/src/a.txt",
        "/data/dir-\xE9t\xE9/caf\xE9.txt",
        "/data/" + std::string(300 * 1024, 'x') + "/longer-than-a-block.txt",
        "",
        "/data/src/\xC3\xA9t\xC3\xA9=1.txt",
    };
#endif
    const auto plain = [](const std::string &text) {
        return NativeString(text.begin(), text.end());
    };
    SelectionRows rows;
    // Enough rows for several blocks, with the odd paths among them.
    QStringList expected;
    for (int i = 0; i < 20000; ++i) {
        const NativeString native = i % 5000 < int(natives.size())
                                        ? natives[std::size_t(i % 5000)]
                                        : plain("/data/folder" + std::to_string(i / 100) + "/file" +
                                                std::to_string(i) + ".txt");
        expected << PathFromNative(native);
        rows.append(expected.last(), QStringLiteral("date"));
    }
    QCOMPARE(rows.size(), int(expected.size()));
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.path(i), expected[i]);
        QCOMPARE(NativeString(rows.nativePath(i)), PathToNative(expected[i]));
    }
    rows.clear();
    QVERIFY(rows.isEmpty());
    rows.append(QString(), QString());
    rows.append(expected[1], QString());
    QCOMPARE(rows.path(0), QString());
    QCOMPARE(NativeString(rows.nativePath(1)), natives[1]);
}

// Rows that share a text in the table each keep their own: changing one row's result (and so its
// list text) or its grid text changes no other row and not its other text.
void TestSelectionRows::textsOfRowsAreTheirOwn()
{
    SelectionRows rows;
    for (int i = 0; i < 4; ++i)
        rows.append(QStringLiteral("/s/f%1").arg(i), i < 3 ? QStringLiteral("12/12/2026 10:00:00")
                                                           : QStringLiteral("11/12/2026 09:00:00"));
    rows.setResult(1, RowResult::Created);
    rows.setGridText(2, QStringLiteral("Créé"));
    rows.setResult(3, RowResult::NotTransferred);

    QCOMPARE(rows.text(0), QStringLiteral("12/12/2026 10:00:00"));
    QCOMPARE(rows.text(1), QStringLiteral("Créé"));
    QCOMPARE(rows.result(1), RowResult::Created);
    QCOMPARE(rows.result(2), RowResult::NotTransferred);
    QCOMPARE(rows.gridText(1), QStringLiteral("12/12/2026 10:00:00"));
    QCOMPARE(rows.text(2), QStringLiteral("12/12/2026 10:00:00"));
    QCOMPARE(rows.gridText(2), QStringLiteral("Créé"));
    QCOMPARE(rows.text(3), QString());
    QCOMPARE(rows.gridText(3), QStringLiteral("11/12/2026 09:00:00"));
    rows.clear();
    rows.append(QStringLiteral("/s/g"), QString());
    QCOMPARE(rows.text(0), QString());
    QCOMPARE(rows.gridText(0), QString());
}

QTEST_GUILESS_MAIN(TestSelectionRows)
#include "tst_selectionrows.moc"
