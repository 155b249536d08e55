/*
 * Tests the list-file reader and writer and the log writer. Each case either seeds a temporary
 * file with exact bytes through fixture or writes one with WriteListFile or WriteLogFile. It then
 * reads the file back with ReadListFile or contentOf and compares the lines, the detected encoding
 * or the raw bytes. Data-driven slots pair a _data method that fills QTest columns with a slot
 * that fetches them row by row. Every file goes into the single QTemporaryDir member and is named
 * from the shared m_files counter, so rows never reuse a name. Failures are checked through the
 * French text of TarselError messages.
 */
#include "../support.h"
#include "core/error.h"
#include "core/listfile.h"
#include "core/nativepath.h"
#include "hostilefile.h"

#ifndef Q_OS_WIN
#include "filesizelimit.h"
#endif
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Lets ListEncoding serve as a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(ListEncoding)

namespace
{

// The bytes of a literal, embedded zero bytes included.
template <qsizetype N> QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's terminating zero, so N - 1 leaves that out. Building from the pointer
    // alone would stop at the first embedded zero, as in the UTF-16 rows.
    return QByteArray(text, N - 1);
}

} // namespace

class TestListFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void lineBreaksRead_data();
    void lineBreaksRead();
    void rewrittenInEncodingRead_data();
    void rewrittenInEncodingRead();
    void unchangedListKeepsItsBytes();
    void refusedLinesOthersWritten();
    void missingFileIsEmpty();
    void unreadableFileThrows();
    void hostileFile_data();
    void hostileFile();
    void failedWriteThrows();
    void logFile();
    // A full volume is made with RLIMIT_FSIZE, which Windows lacks.
#ifndef Q_OS_WIN
    void fullVolumeKeepsOldFile();
#endif

private:
    // Writes content to a freshly numbered file and returns its path. A failed or short write ends
    // the whole run with qFatal, since every check built on the fixture would be meaningless.
    QString fixture(const QByteArray &content);
    // Gives an empty array when the file cannot be opened, so an absent file compares equal to
    // empty content.
    static QByteArray contentOf(const QString &path);

    // Shared by every slot and removed with the test object.
    QTemporaryDir m_dir;
    // Incremented by both fixture and roundTrip, so names stay distinct across all rows and slots.
    int m_files = 0;
};

QString TestListFile::fixture(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("l%1.txt").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

QByteArray TestListFile::contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestListFile::roundTrip_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<ListEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ListEncoding>("readAs");

    // The second, empty line must still be written as its own break, which is why every expected
    // byte string ends with two line breaks.
    const QStringList lines{QStringLiteral("/home/\u00c9t\u00e9"), QString()};
    // A new file is in the system's encoding: on Windows its code page (1252 for French).
#ifdef Q_OS_WIN
    QTest::newRow("new file") << lines << ListEncoding::System
                              << QByteArray("/home/\xC9t\xE9\r\n\r\n") << ListEncoding::Ansi;
#else
    // Elsewhere the system encoding is expected to be UTF-8. Because the bytes are not plain
    // ASCII, reading them back reports Utf8 rather than System.
    QTest::newRow("new file") << lines << ListEncoding::System
                              << QByteArray("/home/\xC3\x89t\xC3\xA9\r\n\r\n")
                              << ListEncoding::Utf8;
#endif
    QTest::newRow("UTF-8") << lines << ListEncoding::Utf8
                           << QByteArray("/home/\xC3\x89t\xC3\xA9\r\n\r\n") << ListEncoding::Utf8;
    QTest::newRow("UTF-8 with mark")
        << lines << ListEncoding::Utf8Bom
        << QByteArray("\xEF\xBB\xBF/home/\xC3\x89t\xC3\xA9\r\n\r\n") << ListEncoding::Utf8Bom;
    // In UTF-16 each character takes two bytes, low byte first in LE and high byte first in BE.
    // Bytes keeps the zero halves.
    QTest::newRow("UTF-16 LE with mark")
        << lines << ListEncoding::Utf16LE
        << Bytes("\xFF\xFE/\0h\0o\0m\0e\0/\0\xC9\0t\0\xE9\0\r\0\n\0\r\0\n\0")
        << ListEncoding::Utf16LE;
    QTest::newRow("UTF-16 BE with mark")
        << lines << ListEncoding::Utf16BE
        << Bytes("\xFE\xFF\0/\0h\0o\0m\0e\0/\0\xC9\0t\0\xE9\0\r\0\n\0\r\0\n")
        << ListEncoding::Utf16BE;
    QTest::newRow("Windows-1252") << QStringList{QStringLiteral("\u20ac \u00c9t\u00e9 \u0178")}
                                  << ListEncoding::Ansi << QByteArray("\x80 \xC9t\xE9 \x9F\r\n")
                                  << ListEncoding::Ansi;
    // Plain ASCII reads back as System, unlike the non-ASCII new file above.
    QTest::newRow("ASCII only") << QStringList{QStringLiteral("*.tmp")} << ListEncoding::System
                                << QByteArray("*.tmp\r\n") << ListEncoding::System;
    QTest::newRow("empty list") << QStringList() << ListEncoding::System << QByteArray()
                                << ListEncoding::System;
    // The byte-order mark is written even with no lines, so an empty list still keeps its encoding
    // through a round trip.
    QTest::newRow("empty list keeps its mark") << QStringList() << ListEncoding::Utf16LE
                                               << QByteArray("\xFF\xFE") << ListEncoding::Utf16LE;
}

// Checks the written bytes exactly, then checks that reading them restores the lines and reports
// readAs. For System on non-ASCII text, readAs differs from the written encoding.
void TestListFile::roundTrip()
{
    QFETCH(QStringList, lines);
    QFETCH(ListEncoding, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(ListEncoding, readAs);

    const QString path = m_dir.filePath(QStringLiteral("round%1.txt").arg(++m_files));
    WriteListFile(path, lines, encoding);
    QCOMPARE(contentOf(path), bytes);

    const ListFile read = ReadListFile(path);
    QCOMPARE(read.lines, lines);
    QCOMPARE(int(read.encoding), int(readAs));
}

void TestListFile::lineBreaksRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    // A last line with no break still counts. An empty file gives no lines, while a single break
    // gives one empty line.
    QTest::newRow("LF, no final break") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("empty line kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void TestListFile::lineBreaksRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);

    const ListFile read = ReadListFile(fixture(content));
    QCOMPARE(read.lines, lines);
    // Plain ASCII content reads as System whatever break style it uses.
    QCOMPARE(int(read.encoding), int(ListEncoding::System));
}

void TestListFile::rewrittenInEncodingRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("rewritten");

    // The appended line takes the break style found in the file. A file that had no final break
    // gains one after each line on rewrite.
    QTest::newRow("no mark, LF") << QByteArray("*.tmp\n*.bak")
                                 << QByteArray("*.tmp\n*.bak\n*.old\n");
    QTest::newRow("UTF-8 without mark, CR LF")
        << QByteArray("caf\xC3\xA9\r\n") << QByteArray("caf\xC3\xA9\r\n*.old\r\n");
    QTest::newRow("UTF-8 mark, LF")
        << QByteArray("\xEF\xBB\xBF*.tmp\n") << QByteArray("\xEF\xBB\xBF*.tmp\n*.old\n");
    QTest::newRow("Windows-1252, CR LF")
        << QByteArray("caf\xE9\r\n\x80\r\n") << QByteArray("caf\xE9\r\n\x80\r\n*.old\r\n");
    QTest::newRow("UTF-16 LE mark, LF") << Bytes("\xFF\xFE*\0.\0t\0m\0p\0\n\0")
                                        << Bytes("\xFF\xFE*\0.\0t\0m\0p\0\n\0*\0.\0o\0l\0d\0\n\0");
    QTest::newRow("UTF-16 LE mark, CR LF")
        << Bytes("\xFF\xFE*\0.\0t\0m\0p\0\r\0\n\0")
        << Bytes("\xFF\xFE*\0.\0t\0m\0p\0\r\0\n\0*\0.\0o\0l\0d\0\r\0\n\0");
}

// A list goes back in the encoding and with the line breaks its file came with.
void TestListFile::rewrittenInEncodingRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, rewritten);

    const QString path = fixture(content);
    ListFile list = ReadListFile(path);
    // Adding a line changes the list, so the writer has to re-encode rather than reuse the
    // original bytes.
    list.lines.append(QStringLiteral("*.old"));
    WriteListFile(path, list.lines, list.encoding);
    QCOMPARE(contentOf(path), rewritten);
}

void TestListFile::unchangedListKeepsItsBytes()
{
    // Mixed breaks and no final break. The lone 0xC9 and 0xE9 bytes are not valid UTF-8, so the
    // read reports Ansi.
    const QByteArray content = "\xC9t\xE9\r\n*.bak\n\n*.tmp";
    const QString path = fixture(content);
    const ListFile list = ReadListFile(path);
    QCOMPARE(int(list.encoding), int(ListEncoding::Ansi));
    QCOMPARE(list.lines, (QStringList{QStringLiteral("\u00c9t\u00e9"), QStringLiteral("*.bak"),
                                      QString(), QStringLiteral("*.tmp")}));

    // The lines are unchanged, so the file is expected to come back byte for byte, its irregular
    // breaks included.
    WriteListFile(path, list.lines, list.encoding);
    QCOMPARE(contentOf(path), content);
}

void TestListFile::refusedLinesOthersWritten()
{
    // An Ansi file, so that the CJK characters cannot be encoded in it.
    const QString path = fixture("caf\xE9\r\n");
    const ListFile list = ReadListFile(path);
    try {
        // One line is plain, one has characters the code page lacks, one holds a line break, and
        // "/é" fits the code page. One error is expected naming both refused lines in input order,
        // separated by a newline.
        WriteListFile(path,
                      {QStringLiteral("/a"), QStringLiteral("/\u65e5\u672c"),
                       QStringLiteral("/b\n/c"), QStringLiteral("/\u00e9")},
                      list.encoding);
        QFAIL("the refused lines were not told");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Ligne \"/\u65e5\u672c\" refusée dans \"%1\" : caractère que le "
                                "codage du fichier ne peut pas contenir\n"
                                "Ligne \"/b\n/c\" refusée dans \"%1\" : saut de ligne")
                     .arg(path));
    }
    // The accepted lines are still written although the call threw.
    QCOMPARE(contentOf(path), QByteArray("/a\r\n/\xE9\r\n"));
}

void TestListFile::missingFileIsEmpty()
{
    // A missing file is no error; it reads as an empty list in the System encoding.
    const ListFile read = ReadListFile(m_dir.filePath(QStringLiteral("absent.txt")));
    QVERIFY(read.lines.isEmpty());
    QCOMPARE(int(read.encoding), int(ListEncoding::System));
}

void TestListFile::unreadableFileThrows()
{
    try {
        // A folder cannot be opened as a list. Only the prefix is checked, because the reason
        // after it comes from the system.
        ReadListFile(m_dir.path());
        QFAIL("a folder was read as a list");
    } catch (const TarselError &e) {
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("Impossible d'ouvrir le fichier \"%1\". ").arg(m_dir.path())),
                 qPrintable(e.message()));
    }
}

void TestListFile::hostileFile_data()
{
    // One row per Hostile kind, supplied by the hostilefile.h helpers.
    AddHostileRows();
}

// A list where something that is no plain file stands, or a file too large, is refused at once
// when read; a list written there replaces only the large file, never what is no file.
void TestListFile::hostileFile()
{
    QFETCH(Hostile, kind);
    const QString path = m_dir.filePath(QStringLiteral("hostile.txt"));
    MAKE_HOSTILE(kind, path);
    // Removes the hostile object even when a failed check returns from the slot early.
    const auto remove = qScopeGuard([&path] { RemoveHostile(path); });

    try {
        ReadListFile(path);
        QFAIL("the list was read");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(), QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2")
                                  .arg(path, HostileReason(kind)));
    }
    // The refused read must leave the object in place untouched.
    QVERIFY(HostileKept(kind, path));

    // An oversized file is still an ordinary file, so a write replaces it with the new small list.
    if (kind == Hostile::OverSizeCap) {
        WriteListFile(path, {QStringLiteral("*.tmp")}, ListEncoding::System);
        QCOMPARE(contentOf(path), QByteArray("*.tmp\r\n"));
        return;
    }
    try {
        WriteListFile(path, {QStringLiteral("*.tmp")}, ListEncoding::System);
        QFAIL("the list replaced what is no file");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Impossible de créer le fichier \"%1\". Ce n'est pas un fichier "
                                "ordinaire.")
                     .arg(path));
    }
    QVERIFY(HostileKept(kind, path));
}

void TestListFile::failedWriteThrows()
{
    // The parent folder does not exist, so creation fails. The size check requires a reason after
    // the prefix.
    const QString path = m_dir.filePath(QStringLiteral("absent/list.txt"));
    try {
        WriteListFile(path, {QStringLiteral("a")}, ListEncoding::System);
        QFAIL("the write was reported as done");
    } catch (const TarselError &e) {
        const QString prefix = QStringLiteral("Impossible de créer le fichier \"%1\". ").arg(path);
        QVERIFY2(e.message().startsWith(prefix) && e.message().size() > prefix.size(),
                 qPrintable(e.message()));
    }
}

void TestListFile::logFile()
{
    // Enough lines to cross the write buffer more than once.
    QStringList lines;
    QByteArray expected;
    // 3000 lines of about 35 bytes each exceed the write buffer several times. Each expected line
    // is UTF-8 plus CR LF.
    for (int i = 0; i < 3000; ++i) {
        lines << QStringLiteral("/sauvegarde/été/fichier=%1.txt").arg(i);
        expected += lines.last().toUtf8() + "\r\n";
    }
    // Links after the files, each with its prefix.
    QStringList links{QStringLiteral("/sauvegarde/lien vers été")};
    // The é characters appear as their UTF-8 byte pairs.
    expected += "lien non suivi : /sauvegarde/lien vers \xc3\xa9t\xc3\xa9\r\n";
#ifndef Q_OS_WIN
    // A name outside UTF-8 keeps its bytes.
    links << PathFromNative("/sauvegarde/lien-\xe9t\xe9");
    expected += "lien non suivi : /sauvegarde/lien-\xe9t\xe9\r\n";
#endif
    const QString path = m_dir.filePath(QStringLiteral("LISTE_FICHIERS.LOG"));
    WriteLogFile(path, RowsOf(lines), links);
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), expected);
    log.close();

    // With no rows and no links, the old log is truncated to zero bytes rather than kept.
    WriteLogFile(path, SelectionRows(), {});
    QCOMPARE(QFileInfo(path).size(), 0);

    const QString refused = m_dir.filePath(QStringLiteral("absent/LISTE_FICHIERS.LOG"));
    try {
        WriteLogFile(refused, RowsOf(lines), {});
        QFAIL("the log was reported as written");
    } catch (const TarselError &e) {
        QVERIFY(e.message().startsWith(
            QStringLiteral("Impossible de créer le fichier \"%1\". ").arg(refused)));
    }
}

// A volume that fills up during the write: the old list and the old log stay whole, and no
// temporary file is left beside them.
#ifndef Q_OS_WIN
void TestListFile::fullVolumeKeepsOldFile()
{
    // A separate folder, so the final entry count sees only these two files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString list = dir.filePath(QStringLiteral("dossiers_source@u-h.txt"));
    const QString log = dir.filePath(QStringLiteral("LISTE_FICHIERS.LOG"));
    const QByteArray before = "/ancien\r\n";
    for (const QString &path : {list, log}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    }
    QStringList lines;
    // Each line is at least "/sauvegarde/dossier 0" plus CR LF, 23 bytes, so 200 lines exceed the
    // 1024-byte cap.
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("/sauvegarde/dossier %1").arg(i);

    // True only if the write threw a TarselError carrying the creation prefix and some reason
    // after it. No throw, or any other message, gives false.
    const auto refused = [](const QString &path, const std::function<void()> &write) {
        try {
            write();
        } catch (const TarselError &e) {
            const QString prefix =
                QStringLiteral("Impossible de créer le fichier \"%1\". ").arg(path);
            return e.message().startsWith(prefix) && e.message().size() > prefix.size();
        }
        return false;
    };
    {
        // The limit object exists only inside this block, so the reads below happen after it is
        // gone.
        FileSizeLimit limit(1024);
        QVERIFY(limit.isSet());
        QVERIFY(refused(list, [&] { WriteListFile(list, lines, ListEncoding::System); }));
        QVERIFY(refused(log, [&] { WriteLogFile(log, RowsOf(lines), {}); }));
    }
    // Both the list and the log still hold exactly their old bytes.
    QCOMPARE(contentOf(list), before);
    QCOMPARE(contentOf(log), before);
    // Two entries, hidden ones included, means no temporary file was left beside the originals.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
#endif

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestListFile)
#include "tst_listfile.moc"
