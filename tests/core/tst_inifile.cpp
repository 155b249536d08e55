#include "core/error.h"
#include "core/inifile.h"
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

#include <limits>

namespace
{

// The text in UTF-16, byte by byte.
QByteArray Utf16(const QString &text, bool bigEndian)
{
    // Builds the bytes one UTF-16 code unit at a time, so surrogate pairs pass as two units. 'A'
    // gives 00 41 big-endian and 41 00 little-endian.
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // A one-byte QByteArray is built first because adding two chars would add them as
        // integers.
        bytes += bigEndian ? QByteArray{&high, 1} + low : QByteArray{&low, 1} + high;
    }
    return bytes;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void missingFileReadsDefaults();
    void longValueReadCut();
    void writeKeepsOtherLines();
    void newKeysInFirstWriteOrder();
    void encodingKept_data();
    void encodingKept();
    void textTheEncodingCannotHold();
    void valueBlanksKept();
    void documentSavesOnce();
    void lineBreakRefusedOthersSaved();
    void damagedNumberTold();
    void repeatedNamesFollowTheFile();
    void hostileFileTold_data();
    void hostileFileTold();
    void oddUtf16File_data();
    void oddUtf16File();
    // A full volume is made with RLIMIT_FSIZE, which Windows lacks.
#ifndef Q_OS_WIN
    void fullVolumeKeepsOldFile();
#endif
    void refusedWrite_data();
    void refusedWrite();
    void splitText_data();
    void splitText();

private:
    QString writeFile(const QByteArray &content);
    QByteArray contentOf(const QString &path);

    QTemporaryDir m_dir;
    int m_files = 0;
};

QString TestIniFile::writeFile(const QByteArray &content)
{
    // The counter gives f1.ini, f2.ini and so on, so each row starts from a file no earlier row
    // has changed.
    const QString path = m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_files));
    QFile file(path);
    // A fixture that cannot be written would make every comparison after it meaningless, so the
    // run stops at once.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

QByteArray TestIniFile::contentOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exact") << QByteArray("[OPTIONS]\r\nSEVENZIP_EXE=/usr/bin/7zz\r\n") << "OPTIONS"
                           << "SEVENZIP_EXE"
                           << "/usr/bin/7zz";
    QTest::newRow("section and key without case")
        << QByteArray("[Options]\r\nSevenZip_Exe=/usr/bin/7zz\r\n") << "OPTIONS"
        << "sevenzip_exe"
        << "/usr/bin/7zz";
    // Only ASCII letters fold, so a key whose accented letter differs in case is not found and the
    // default comes back.
    QTest::newRow("accented letters keep their case")
        << QByteArray("[A]\r\ncl\xC3\xA9=1\r\n") << "a"
        << "CL\xC3\x89"
        << "DEF";
    // Blanks after the "=" are layout; blanks at the end belong to the value (a folder name may
    // end in one).
    QTest::newRow("blanks around the equals sign")
        << QByteArray("[ DOSSIER ]\r\n  SOURCE = \t /home/u/Site  \r\n") << "DOSSIER"
        << "SOURCE"
        << "/home/u/Site  ";
    QTest::newRow("line feeds only") << QByteArray("[A]\nk=v\n") << "A"
                                     << "k"
                                     << "v";
    QTest::newRow("equals sign in the value") << QByteArray("[A]\r\nk=a=b\r\n") << "A"
                                              << "k"
                                              << "a=b";
    // A key that is present with an empty value returns an empty string, not the default.
    QTest::newRow("empty value is no default") << QByteArray("[A]\r\nk=\r\n") << "A"
                                               << "k"
                                               << "";
    QTest::newRow("UTF-8 value") << QByteArray("[A]\r\nk=\xC3\x89t\xC3\xA9\r\n") << "A"
                                 << "k"
                                 << "\xC3\x89t\xC3\xA9";
    QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBF[A]\r\nk=v\r\n") << "A"
                                             << "k"
                                             << "v";
    // When a key appears twice in a section, the first one wins, regardless of case.
    QTest::newRow("first of two keys") << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << "A"
                                       << "k"
                                       << "1";
    QTest::newRow("missing section") << QByteArray("[B]\r\nk=v\r\n") << "A"
                                     << "k"
                                     << "DEF";
    QTest::newRow("missing key") << QByteArray("[A]\r\nkk=v\r\n") << "A"
                                 << "k"
                                 << "DEF";
    QTest::newRow("key of another section") << QByteArray("[A]\r\nx=1\r\n[B]\r\nk=v\r\n") << "A"
                                            << "k"
                                            << "DEF";
    // A key above the first section header belongs to no section.
    QTest::newRow("key before any section") << QByteArray("k=v\r\n[A]\r\n") << "A"
                                            << "k"
                                            << "DEF";
    // A line starting with ";" is a comment, so even asking for the key ";k" finds nothing.
    QTest::newRow("comment is no key") << QByteArray("[A]\r\n;k=v\r\n") << "A"
                                       << ";k"
                                       << "DEF";
}

void TestIniFile::readString()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // The default "DEF" tells a missing key apart from an empty value.
    QCOMPARE(IniReadString(section, key, QStringLiteral("DEF"), writeFile(content)), expected);
}

void TestIniFile::readInteger_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << "420" << 420;
    QTest::newRow("negative") << "-20" << -20;
    QTest::newRow("plus sign") << "+3" << 3;
    QTest::newRow("blanks trimmed") << "  5  " << 5;
    // The full 32-bit signed range is read. One past it, in decimal or in hexadecimal, gives the
    // default 7.
    QTest::newRow("largest") << "2147483647" << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("too large") << "2147483648" << 7;
    QTest::newRow("hexadecimal") << "0x1F" << 31;
    QTest::newRow("hexadecimal upper X") << "0X10" << 16;
    // Hexadecimal is read as a 32-bit bit pattern, so all bits set gives -1.
    QTest::newRow("hexadecimal all bits") << "0xFFFFFFFF" << -1;
    QTest::newRow("hexadecimal too large") << "0x100000000" << 7;
    QTest::newRow("bad hexadecimal digit") << "0x1G" << 7;
    QTest::newRow("0x alone") << "0x" << 7;
    QTest::newRow("word") << "abc" << 7;
    // A value must be a whole number after trimming; any leftover character gives the default.
    QTest::newRow("trailing letters") << "12abc" << 7;
    QTest::newRow("fraction") << "1.5" << 7;
    QTest::newRow("sign alone") << "-" << 7;
    QTest::newRow("empty") << "" << 7;
}

void TestIniFile::readInteger()
{
    QFETCH(QString, value);
    QFETCH(int, expected);

    const QString file = writeFile("[OPTIONS]\r\nDELAI=" + value.toUtf8() + "\r\n");
    QCOMPARE(IniReadInteger(QStringLiteral("OPTIONS"), QStringLiteral("DELAI"), 7, file), expected);
}

void TestIniFile::readBool_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    // Any nonzero integer reads as true, including hexadecimal; a value that is not a number keeps
    // the default.
    QTest::newRow("2") << "2" << false << true;
    QTest::newRow("0x1") << "0x1" << false << true;
    QTest::newRow("yes keeps default true") << "yes" << true << true;
    QTest::newRow("yes keeps default false") << "yes" << false << false;
}

void TestIniFile::readBool()
{
    QFETCH(QString, value);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);

    const QString file = writeFile("[OPTIONS]\r\nchk_ZIP=" + value.toUtf8() + "\r\n");
    QCOMPARE(IniReadBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_ZIP"), defaultValue, file),
             expected);
}

void TestIniFile::missingFileReadsDefaults()
{
    const QString file = m_dir.filePath(QStringLiteral("absent.ini"));
    QCOMPARE(IniReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("d"), file),
             QStringLiteral("d"));
    QCOMPARE(IniReadInteger(QStringLiteral("A"), QStringLiteral("k"), 10, file), 10);
    QCOMPARE(IniReadBool(QStringLiteral("A"), QStringLiteral("k"), true, file), true);
    // Reading a missing file creates nothing.
    QVERIFY(!QFile::exists(file));
}

// A write keeps the full 3000 characters on disk, but a read returns only the first 2047.
void TestIniFile::longValueReadCut()
{
    const QString file = m_dir.filePath(QStringLiteral("long.ini"));
    QString value;
    // Letters cycle from a to z, so a cut at the wrong place would be seen in the compared text.
    for (int i = 0; i < 3000; ++i)
        value += QChar(u'a' + i % 26);
    IniWriteString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), value, file);

    QVERIFY(contentOf(file).contains(value.toUtf8()));
    QCOMPARE(IniReadString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QString(), file),
             value.left(2047));
}

void TestIniFile::writeKeepsOtherLines()
{
    const QString file = writeFile("; r\xC3\xA9glages\n"
                                   "[DOSSIER]\n"
                                   "  SOURCE = /ancien\n"
                                   "CIBLE=/cible\n"
                                   "\n"
                                   "[OPTIONS]\n"
                                   "chk_ZIP=1");

    // "source" updates the existing "  SOURCE = /ancien" line, which is rewritten as
    // "SOURCE=/nouveau". Its blanks are dropped and its spelling in the file is kept.
    IniWriteString(QStringLiteral("dossier"), QStringLiteral("source"), QStringLiteral("/nouveau"),
                   file);
    // A new key goes after the last key of its section, before the blank line.
    IniWriteString(QStringLiteral("DOSSIER"), QStringLiteral("NOTE"),
                   QStringLiteral("\u00c9t\u00e9"), file);
    // The last line had no break, so it gains one once a line is added after it.
    IniWriteInteger(QStringLiteral("OPTIONS"), QStringLiteral("DELAI"), 10, file);
    IniWriteBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_OPEN"), false, file);
    // A missing section is appended at the end of the file.
    IniWriteInteger(QStringLiteral("GRILLE"), QStringLiteral("LARGEUR"), 80, file);

    // The file's own line breaks are kept, and given to the lines it gains.
    QCOMPARE(contentOf(file), QByteArray("; r\xC3\xA9glages\n"
                                         "[DOSSIER]\n"
                                         "SOURCE=/nouveau\n"
                                         "CIBLE=/cible\n"
                                         "NOTE=\xC3\x89t\xC3\xA9\n"
                                         "\n"
                                         "[OPTIONS]\n"
                                         "chk_ZIP=1\n"
                                         "DELAI=10\n"
                                         "chk_OPEN=0\n"
                                         "[GRILLE]\n"
                                         "LARGEUR=80\n"));
}

void TestIniFile::newKeysInFirstWriteOrder()
{
    // A new file gets CR LF breaks, and its sections and keys follow the order of their first
    // writes.
    const QString file = m_dir.filePath(QStringLiteral("order.ini"));
    IniWriteBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_ZIP"), true, file);
    IniWriteString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QStringLiteral("/s"), file);
    IniWriteBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_AutoRun"), false, file);
    // "CHK_ZIP" updates chk_ZIP and keeps the spelling of the first write.
    IniWriteBool(QStringLiteral("OPTIONS"), QStringLiteral("CHK_ZIP"), false, file);

    QCOMPARE(contentOf(file), QByteArray("[OPTIONS]\r\n"
                                         "chk_ZIP=0\r\n"
                                         "chk_AutoRun=0\r\n"
                                         "[DOSSIER]\r\n"
                                         "SOURCE=/s\r\n"));
    QVERIFY(!IniReadBool(QStringLiteral("options"), QStringLiteral("chk_zip"), true, file));
}

void TestIniFile::encodingKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");

    const QString before = QStringLiteral("; r\u00e9glages\r\n[DOSSIER]\r\nSOURCE=/ancien\r\n"
                                          "CIBLE=/cible  \r\nx=\u00fc\r\n");
    QString after = before;
    after.replace(QStringLiteral("/ancien"), QStringLiteral("/nouveau/\u00c9t\u00e9 \u20ac"));
    // The text is taken by value because replace changes it in place.
    const auto lf = [](QString text) { return text.replace(QStringLiteral("\r\n"), "\n"); };

    QTest::newRow("UTF-8, CR LF") << before.toUtf8() << after.toUtf8();
    QTest::newRow("UTF-8 with mark, LF")
        << "\xEF\xBB\xBF" + lf(before).toUtf8() << "\xEF\xBB\xBF" + lf(after).toUtf8();
    // The euro sign is written as its Windows-1252 byte, so the file stays in that encoding.
    QTest::newRow("Windows-1252, CR LF")
        << QByteArray("; r\xE9glages\r\n[DOSSIER]\r\nSOURCE=/ancien\r\nCIBLE=/cible  \r\n"
                      "x=\xFC\r\n")
        << QByteArray("; r\xE9glages\r\n[DOSSIER]\r\nSOURCE=/nouveau/\xC9t\xE9 \x80\r\n"
                      "CIBLE=/cible  \r\nx=\xFC\r\n");
    QTest::newRow("UTF-16 LE with mark, CR LF")
        << "\xFF\xFE" + Utf16(before, false) << "\xFF\xFE" + Utf16(after, false);
    QTest::newRow("UTF-16 BE with mark, LF")
        << "\xFE\xFF" + Utf16(lf(before), true) << "\xFE\xFF" + Utf16(lf(after), true);
    // A lone CR also ends a line, and each line keeps its own break. Changing an inner line adds
    // no final break.
    QTest::newRow("mixed breaks, no final break")
        << QByteArray(
               "; r\xC3\xA9glages\n[DOSSIER]\r\nSOURCE=/ancien\rCIBLE=/cible  \r\nx=\xC3\xBC")
        << QByteArray(
               "; r\xC3\xA9glages\n[DOSSIER]\r\nSOURCE=/nouveau/\xC3\x89t\xC3\xA9 \xE2\x82\xAC"
               "\rCIBLE=/cible  \r\nx=\xC3\xBC");
}

// A file is read in its own encoding, and a write changes the bytes of its one line only.
void TestIniFile::encodingKept()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);

    const QString file = writeFile(content);
    const QString section = QStringLiteral("DOSSIER");
    QCOMPARE(IniReadString(section, QStringLiteral("SOURCE"), QString(), file),
             QStringLiteral("/ancien"));
    QCOMPARE(IniReadString(QStringLiteral("dossier"), QStringLiteral("X"), QString(), file),
             QStringLiteral("\u00fc"));

    const QString value = QStringLiteral("/nouveau/\u00c9t\u00e9 \u20ac");
    IniWriteString(section, QStringLiteral("SOURCE"), value, file);
    QCOMPARE(contentOf(file), expected);
    // After the write the file still reads back in its own encoding. A neighbouring value keeps
    // its trailing blanks.
    QCOMPARE(IniReadString(section, QStringLiteral("SOURCE"), QString(), file), value);
    QCOMPARE(IniReadString(section, QStringLiteral("CIBLE"), QString(), file),
             QStringLiteral("/cible  "));
}

void TestIniFile::textTheEncodingCannotHold()
{
    const QByteArray latin = "[DOSSIER]\r\nSOURCE=caf\xE9\r\n";
    const QByteArray utf8 = "[DOSSIER]\r\nSOURCE=caf\xC3\xA9\r\n";
    const struct {
        QByteArray content;
        QString value;
        QByteArray expected;
    } cases[] = {
        {latin, QStringLiteral("/\u65e5\u672c"), latin},
        {utf8, QString(QChar(0xD800)), utf8},
        {latin, QStringLiteral("\u20ac\u00fc\u0178"), "[DOSSIER]\r\nSOURCE=\x80\xFC\x9F\r\n"},
    };
    for (const auto &c : cases) {
        const QString file = writeFile(c.content);
        // A case counts as written exactly when the expected bytes differ from the fixture. The
        // try block then checks that the outcome, a throw or none, matches that.
        const bool held = c.expected != c.content;
        try {
            IniWriteString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), c.value, file);
            QVERIFY2(held, qPrintable(c.value));
        } catch (const TarselError &e) {
            QVERIFY2(!held, qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("Valeur refusée pour DOSSIER/SOURCE : caractère "
                                                 "que le codage du fichier ne peut pas contenir"));
        }
        // A refused write leaves the file byte for byte as before.
        QCOMPARE(contentOf(file), c.expected);
    }
}

void TestIniFile::valueBlanksKept()
{
    const QString file = m_dir.filePath(QStringLiteral("blanks.ini"));
    const QString folder = QStringLiteral("/home/u/Dossier ");
    IniWriteString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), folder, file);

    // A trailing blank is written as-is, with no quoting.
    QCOMPARE(contentOf(file), QByteArray("[DOSSIER]\r\nSOURCE=/home/u/Dossier \r\n"));
    QCOMPARE(IniReadString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QString(), file),
             folder);
}

void TestIniFile::documentSavesOnce()
{
    const QByteArray before = "[OPTIONS]\r\nchk_ZIP=1\r\n";
    const QString file = writeFile(before);

    IniDocument ini(file);
    ini.writeBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_ZIP"), false);
    ini.writeString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QStringLiteral("/s"));
    ini.writeInteger(QStringLiteral("OPTIONS"), QStringLiteral("DELAI"), 12);
    // Reads see the document's unsaved writes, even though the file has not changed yet.
    QCOMPARE(ini.readInteger(QStringLiteral("options"), QStringLiteral("delai"), 0), 12);
    QCOMPARE(contentOf(file), before);

    ini.save();
    // Nothing reaches the file before save(). The new key DELAI goes after chk_ZIP in OPTIONS.
    QCOMPARE(contentOf(file), QByteArray("[OPTIONS]\r\nchk_ZIP=0\r\nDELAI=12\r\n"
                                         "[DOSSIER]\r\nSOURCE=/s\r\n"));
    QVERIFY(ini.refusals().isEmpty());
}

void TestIniFile::lineBreakRefusedOthersSaved()
{
    const QString file = writeFile("[DOSSIER]\r\nSOURCE=/s\r\n");

    IniDocument ini(file);
    // A value holding a line break is refused at write time and added to refusals, leaving the old
    // value in place.
    ini.writeString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QStringLiteral("/a\nb"));
    ini.writeString(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), QStringLiteral("/c"));
    ini.writeInteger(QStringLiteral("OPTIONS"), QStringLiteral("DELAI"), 5);
    const QString refusal = QStringLiteral("Valeur refusée pour DOSSIER/SOURCE : saut de ligne");
    QCOMPARE(ini.refusals(), QStringList{refusal});
    try {
        // save() writes the accepted values and then throws with the refusal's message.
        ini.save();
        QFAIL("the refused value was not told");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(), refusal);
    }
    QCOMPARE(contentOf(file),
             QByteArray("[DOSSIER]\r\nSOURCE=/s\r\nCIBLE=/c\r\n[OPTIONS]\r\nDELAI=5\r\n"));
}

void TestIniFile::damagedNumberTold()
{
    const IniDocument ini(writeFile("[OPTIONS]\r\nDELAI=dix\r\nCOMPARE= 2 \r\n"));
    bool damaged = false;
    // The out flag is set when the key holds a value that is not a number, and the default comes
    // back.
    QCOMPARE(ini.readInteger(QStringLiteral("OPTIONS"), QStringLiteral("DELAI"), 10, &damaged), 10);
    QVERIFY(damaged);
    // Each call resets the flag. A value with blanks around a number is not damaged.
    QCOMPARE(ini.readInteger(QStringLiteral("OPTIONS"), QStringLiteral("COMPARE"), 1, &damaged), 2);
    QVERIFY(!damaged);
    // An absent key is not damage.
    QVERIFY(ini.readBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_ZIP"), true, &damaged));
    QVERIFY(!damaged);
}

// Sections and keys are found as a reading from the top would find them: the first key of a name
// in any section of its name, new keys in the first section of their name.
void TestIniFile::repeatedNamesFollowTheFile()
{
    const QString file = writeFile("; haut\nk=avant\n[A]\nx=1\n\n[b]\ny=2\n[a]\nx=9\nz=3");
    IniDocument ini(file);
    const auto read = [&ini](const char *section, const char *key) {
        return ini.readString(QString::fromLatin1(section), QString::fromLatin1(key),
                              QStringLiteral("<absent>"));
    };
    // The first [A] gives x=1. z exists only in the later [a], so it is found there.
    QCOMPARE(read("a", "X"), QStringLiteral("1"));
    QCOMPARE(read("A", "z"), QStringLiteral("3"));
    QCOMPARE(read("B", "y"), QStringLiteral("2"));
    // k lies above every section, so section A does not see it.
    QCOMPARE(read("A", "k"), QStringLiteral("<absent>"));

    // Z updates the existing z in the second [a] and keeps its lowercase spelling.
    ini.writeString(QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("30"));
    // A new key goes into the first section of its name, after x=1 and before the blank line.
    ini.writeString(QStringLiteral("a"), QStringLiteral("n"), QStringLiteral("nouveau"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("m"), QStringLiteral("m"));
    // C is new, so it is appended at the end, and the later "c" write adds d to that same section.
    ini.writeString(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("c"));
    ini.writeString(QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("d"));
    ini.writeString(QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("20"));
    ini.writeString(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("n"));
    QCOMPARE(read("A", "n"), QStringLiteral("n"));
    QCOMPARE(read("A", "z"), QStringLiteral("30"));
    QCOMPARE(read("C", "D"), QStringLiteral("d"));
    ini.save();
    QCOMPARE(contentOf(file), QByteArray("; haut\nk=avant\n[A]\nx=1\nn=n\nm=m\n\n[b]\ny=20\n[a]\n"
                                         "x=9\nz=30\n[C]\nc=c\nd=d\n"));
    // A fresh document on the saved file finds the same keys.
    const IniDocument again(file);
    QCOMPARE(again.readString(QStringLiteral("a"), QStringLiteral("n"), QString()),
             QStringLiteral("n"));
    QCOMPARE(again.readString(QStringLiteral("c"), QStringLiteral("c"), QString()),
             QStringLiteral("c"));
}

void TestIniFile::hostileFileTold_data()
{
    AddHostileRows();
}

// What is no plain file, or too large, is told at once and read as defaults; it is never
// waited on, read or replaced.
void TestIniFile::hostileFileTold()
{
    QFETCH(Hostile, kind);
    const QString file = m_dir.filePath(QStringLiteral("hostile.ini"));
    MAKE_HOSTILE(kind, file);
    // The guard removes the hostile entry even when a failed QCOMPARE returns early.
    const auto remove = qScopeGuard([&file] { RemoveHostile(file); });

    IniDocument ini(file);
    // The reason is known as soon as the document is built, and the reads fall back to defaults.
    QCOMPARE(ini.damage(), QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2 Les valeurs "
                                          "par défaut sont prises.")
                               .arg(file, HostileReason(kind)));
    QCOMPARE(ini.readBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_AutoRun"), false), false);
    ini.writeBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_AutoRun"), true);
    try {
        // A file that could not be read is never replaced, so the save throws.
        ini.save();
        QFAIL("a file that could not be read was replaced");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(), QStringLiteral("Impossible d'écrire dans ") + file);
    }
    QCOMPARE(IniReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("d"), file),
             QStringLiteral("d"));
    try {
        // The free write function refuses too, and HostileKept then checks that the entry is
        // unchanged.
        IniWriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"), file);
        QFAIL("a file that could not be read was replaced");
    } catch (const TarselError &) {
    }
    QVERIFY(HostileKept(kind, file));
}

void TestIniFile::oddUtf16File_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("little-endian") << QByteArray("\xFF\xFE") << false;
    QTest::newRow("big-endian") << QByteArray("\xFE\xFF") << true;
}

// A UTF-16 file cut in the middle of a character: a key changed in place is written, but a key
// added after the cut would be read one byte off, so the save keeps the old file and says so.
void TestIniFile::oddUtf16File()
{
    QFETCH(QByteArray, mark);
    QFETCH(bool, bigEndian);
    const QString before = QStringLiteral("[A]\r\nk=v\r\n");
    // The trailing 'x' leaves an odd byte count, cutting the last UTF-16 character.
    const QString file = writeFile(mark + Utf16(before, bigEndian) + 'x');
    const QString section = QStringLiteral("A");
    QCOMPARE(IniReadString(section, QStringLiteral("k"), QString(), file), QStringLiteral("v"));

    // Changing a key in place is still written, with the cut byte kept at the end.
    IniWriteString(section, QStringLiteral("k"), QStringLiteral("w"), file);
    const QByteArray changed = mark + Utf16(QStringLiteral("[A]\r\nk=w\r\n"), bigEndian) + 'x';
    QCOMPARE(contentOf(file), changed);
    QCOMPARE(IniReadString(section, QStringLiteral("k"), QString(), file), QStringLiteral("w"));

    try {
        // A new section would land after the cut byte, so the save is refused and the file is left
        // as it was.
        IniWriteString(QStringLiteral("B"), QStringLiteral("n"), QStringLiteral("1"), file);
        QFAIL("a key was written one byte off");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(), QStringLiteral("Impossible d'écrire dans %1 : le fichier UTF-16 "
                                             "finit au milieu d'un caractère")
                                  .arg(file));
    }
    QCOMPARE(contentOf(file), changed);
}

// A volume that fills up during the save: the old file stays whole, no temporary is left.
#ifndef Q_OS_WIN
void TestIniFile::fullVolumeKeepsOldFile()
{
    // A directory of its own lets entryList prove that no temporary file is left behind.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("tarsel.INI"));
    const QByteArray before = "[DOSSIER]\r\nSOURCE=/s\r\n";
    {
        QFile fixture(file);
        QVERIFY(fixture.open(QIODevice::WriteOnly) && fixture.write(before) == before.size());
    }
    IniDocument ini(file);
    ini.writeString(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), QString(3000, u'c'));
    {
        // The size cap stops writes past 1024 bytes, so the 3000-character value cannot fit.
        // Leaving the scope lifts the cap before the checks.
        FileSizeLimit limit(1024);
        QVERIFY(limit.isSet());
        try {
            ini.save();
            QFAIL("a save beyond the volume's room was reported as done");
        } catch (const TarselError &e) {
            QCOMPARE(e.message(), QStringLiteral("Impossible d'écrire dans ") + file);
        }
    }
    QCOMPARE(contentOf(file), before);
    // Listing hidden files too means no leftover temporary can escape the check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tarsel.INI"});
}
#endif

void TestIniFile::refusedWrite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    const QString cannotWrite = QStringLiteral("Impossible d'écrire dans ");
    const QString missing = m_dir.filePath(QStringLiteral("absent/x.ini"));
    QTest::newRow("missing folder") << missing << "v" << cannotWrite + missing;
    QTest::newRow("path is a folder") << m_dir.path() << "v" << cannotWrite + m_dir.path();
    // A line break would slip a forged key or section into the file.
    QTest::newRow("line break in the value")
        << m_dir.filePath(QStringLiteral("kept.ini")) << "/a\r\n[OPTIONS]\r\nchk_AutoRun=1"
        << "Valeur refusée pour DOSSIER/SOURCE : saut de ligne";
}

void TestIniFile::refusedWrite()
{
    QFETCH(QString, file);
    QFETCH(QString, value);
    QFETCH(QString, message);

    const QByteArray before = "[DOSSIER]\r\nSOURCE=/s\r\n";
    // A fixture is written only where a file can exist: not for the folder row, nor under a
    // missing parent.
    if (!QFileInfo(file).isDir() && QFileInfo(file).dir().exists()) {
        QFile fixture(file);
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        fixture.write(before);
    }
    try {
        IniWriteString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), value, file);
        QFAIL("the write was not refused");
    } catch (const TarselError &e) {
        QCOMPARE(e.message(), message);
    }
    // After a refused write, an existing file keeps its old bytes.
    if (QFileInfo(file).isFile())
        QCOMPARE(contentOf(file), before);
}

void TestIniFile::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("placement") << "420:131:698:706" << QStringList{"420", "131", "698", "706"};
    QTest::newRow("three parts") << "1:2:3" << QStringList{"1", "2", "3"};
    // Only an empty last part is dropped, and empty text gives an empty list. QString::split would
    // keep a trailing empty part and return one empty string for empty text.
    QTest::newRow("empty last part dropped") << "1:2:" << QStringList{"1", "2"};
    QTest::newRow("empty inner part kept") << "1::3" << QStringList{"1", "", "3"};
    QTest::newRow("empty first part kept") << ":2" << QStringList{"", "2"};
    QTest::newRow("no separator") << "abc" << QStringList{"abc"};
    QTest::newRow("empty text") << "" << QStringList{};
}

void TestIniFile::splitText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);

    QCOMPARE(SplitText(text, QStringLiteral(":")), parts);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
