/*
 * Checks how a POSIX name's bytes and the program's QString convert both ways: PathFromNative
 * reads bytes into text, PathToNative writes text back to bytes, and DisplayPath gives text fit to
 * show. In the rows, valid UTF-8 reads as its characters. Each byte outside a valid sequence reads
 * as the lone surrogate 0xDC00 plus the byte; writing turns it back into that byte, and display
 * shows U+FFFD instead. Fixed rows, random byte strings and a sweep of code points check the round
 * trip. A last test shows that a surrogate no reading produces is written as U+FFFD.
 */
#include "core/nativepath.h"

#include <QRandomGenerator>
#include <QTest>

#include <string>

// POSIX names are bytes: every byte string comes back whole through the text the program keeps.
class TestNativePath : public QObject
{
    Q_OBJECT

private slots:
    void bytesComeBackWhole_data();
    void bytesComeBackWhole();
    void randomBytesComeBackWhole();
    void validUtf8ReadsAsUtf8();
    void unpairedSurrogateIsWrittenAsReplacement();
};

void TestNativePath::bytesComeBackWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QChar replacement = QChar::ReplacementCharacter;
    // Turns one byte into its escape in the text the program keeps: byte 0xE9 becomes U+DCE9.
    // Every escaped byte in the rows is 0x80 or above.
    auto escape = [](int byte) { return QChar(char16_t(0xDC00 + byte)); };
    QTest::newRow("ASCII") << QByteArray("/tmp/a b=c/-x.txt") << QStringLiteral("/tmp/a b=c/-x.txt")
                           << QStringLiteral("/tmp/a b=c/-x.txt");
    QTest::newRow("UTF-8") << QByteArray("/été/\xF0\x9F\x98\x80.doc")
                           << QStringLiteral("/été/\U0001F600.doc")
                           << QStringLiteral("/été/\U0001F600.doc");
    QTest::newRow("Latin-1 folder and name")
        << QByteArray("/dir-\xE9t\xE9/caf\xE9.txt")
        << QStringLiteral("/dir-%1t%1/caf%1.txt").arg(escape(0xE9))
        << QStringLiteral("/dir-%1t%1/caf%1.txt").arg(replacement);
    // Decoding goes on byte by byte after a valid sequence: the two-byte é reads as é, and the
    // lone 0xE9 after it is escaped.
    QTest::newRow("long ASCII, then UTF-8 and Latin-1")
        << QByteArray("/home/user/documents/r\xC3\xA9sum\xE9.txt")
        << QStringLiteral("/home/user/documents/résum") + escape(0xE9) + QStringLiteral(".txt")
        << QStringLiteral("/home/user/documents/résum") + replacement + QStringLiteral(".txt");
    QTest::newRow("UTF-8 beside Latin-1")
        << QByteArray("\xC3\xA9\xE9") << QStringLiteral("é") + escape(0xE9)
        << QStringLiteral("é") + replacement;
    // The third byte that 0xE2 0x82 needs never comes, so both bytes are escaped one by one and
    // the '.' after them reads as itself.
    QTest::newRow("sequence cut short")
        << QByteArray("a\xE2\x82.txt")
        << QStringLiteral("a") + escape(0xE2) + escape(0x82) + QStringLiteral(".txt")
        << QStringLiteral("a") + replacement + replacement + QStringLiteral(".txt");
    QTest::newRow("sequence cut by the end")
        << QByteArray("a\xF0\x9F\x98")
        << QStringLiteral("a") + escape(0xF0) + escape(0x9F) + escape(0x98)
        << QStringLiteral("a") + replacement + replacement + replacement;
    // An overlong form must not read as a '/', or a name could gain a separator; each byte is
    // escaped.
    QTest::newRow("overlong slash")
        << QByteArray("\xC0\xAF") << QString(escape(0xC0)) + escape(0xAF)
        << QString(2, replacement);
    // Surrogate code points are not valid UTF-8, so these three bytes are escaped one by one like
    // any broken sequence.
    QTest::newRow("encoded surrogate")
        << QByteArray("\xED\xB3\xA9") << QString(escape(0xED)) + escape(0xB3) + escape(0xA9)
        << QString(3, replacement);
    // The lead byte 0xF4 is followed here by 0x90, which would go past U+10FFFF, so all four bytes
    // are escaped.
    QTest::newRow("above U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80")
        << QString(escape(0xF4)) + escape(0x90) + escape(0x80) + escape(0x80)
        << QString(4, replacement);
    QTest::newRow("bytes FE FF") << QByteArray("\xFE\xFF") << QString(escape(0xFE)) + escape(0xFF)
                                 << QString(2, replacement);
    // A newline is a legal byte in a POSIX name and passes through unchanged in both directions.
    QTest::newRow("newline") << QByteArray("a\nb\xE9") << QStringLiteral("a\nb") + escape(0xE9)
                             << QStringLiteral("a\nb") + replacement;
    QTest::newRow("empty") << QByteArray() << QString() << QString();
}

void TestNativePath::bytesComeBackWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    // The string is built from a pointer and a length, so the comparison after writing covers
    // every byte of the row.
    const platform::NativeString native(bytes.constData(), std::size_t(bytes.size()));
    const QString read = PathFromNative(native);
    QCOMPARE(read, text);
    QCOMPARE(PathToNative(read), native);
    QCOMPARE(DisplayPath(read), shown);
    // A path joined from two read parts is the read join: a folder and a name read apart.
    const qsizetype slash = bytes.lastIndexOf('/');
    // Splitting after the last '/' and reading the two halves apart must give the same text. That
    // holds because each byte is read where it stands: "/dir-\xE9t\xE9/" and "caf\xE9.txt" read
    // the same alone as in the whole.
    if (slash >= 0) {
        const std::string_view whole(native);
        QCOMPARE(PathFromNative(whole.substr(0, std::size_t(slash + 1))) +
                     PathFromNative(whole.substr(std::size_t(slash + 1))),
                 read);
    }
}

void TestNativePath::randomBytesComeBackWhole()
{
    // A fixed seed makes every run draw the same strings, so a failure repeats.
    QRandomGenerator random(20260312);
    for (int round = 0; round < 2000; ++round) {
        // Each string has 1 to 63 bytes, since the upper bound of bounded is excluded.
        platform::NativeString native(std::size_t(random.bounded(1, 64)), '\0');
        for (char &byte : native) {
            // Mostly high bytes, so that valid and broken sequences both come up often.
            const int pick = random.bounded(8);
            // A pick of 0 out of 8 gives printable ASCII 0x20–0x7F, so about one byte in eight.
            // The rest are 0x80–0xFF.
            byte = char(pick == 0 ? random.bounded(0x20, 0x80) : random.bounded(0x80, 0x100));
        }
        const QString read = PathFromNative(native);
        QCOMPARE(PathToNative(read), native);
        // What is shown is well-formed text: it survives UTF-8.
        const QString shown = DisplayPath(read);
        // A lone surrogate would not survive toUtf8 and fromUtf8 unchanged, so equality shows
        // DisplayPath left none.
        QCOMPARE(QString::fromUtf8(shown.toUtf8()), shown);
    }
}

void TestNativePath::validUtf8ReadsAsUtf8()
{
    QString every;
    // Starts at 1 because a name holds no NUL byte. Below 0x800 every code point of the one- and
    // two-byte forms is taken; above it a step of 97 samples the three- and four-byte forms.
    for (char32_t code = 1; code <= 0x10FFFF; code += code < 0x800 ? 1 : 97) {
        // Surrogate code points have no UTF-8 form, so they cannot be part of valid input.
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        every.append(QString::fromUcs4(&code, 1));
    }
    const QByteArray utf8 = every.toUtf8();
    const QString read =
        PathFromNative(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    QCOMPARE(read, every);
    QCOMPARE(DisplayPath(read), every);
    // Valid UTF-8 is written back byte for byte as it was read.
    QCOMPARE(PathToNative(read), utf8.toStdString());
}

// No decoding gives such a text; writing it must still give a valid name.
void TestNativePath::unpairedSurrogateIsWrittenAsReplacement()
{
    // Neither surrogate can come from reading: 0xD83D is not followed by a low unit, and 0xDC10 is
    // not the escape of a byte 0x80 or above. Each is written as the three bytes of U+FFFD.
    const QString text = QStringLiteral("a") + QChar(char16_t(0xD83D)) + QStringLiteral("b") +
                         QChar(char16_t(0xDC10));
    QCOMPARE(PathToNative(text), std::string("a\xEF\xBF\xBD"
                                             "b\xEF\xBF\xBD"));
    QCOMPARE(DisplayPath(text), QStringLiteral("a\uFFFDb\uFFFD"));
}

QTEST_GUILESS_MAIN(TestNativePath)
#include "tst_nativepath.moc"
