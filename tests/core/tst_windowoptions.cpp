/*
 * Tests loading and saving the window options through an IniDocument on a settings file in a fresh
 * temporary folder. Each test writes raw settings text with writeSettings, runs LoadOptions or
 * SaveOptions, and compares the options or the bytes read back by settingsText. The file's lines
 * end in CRLF, and the options sit under an [OPTIONS] section.
 */
#include "core/inifile.h"
#include "core/settingskeys.h"
#include "core/windowoptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace Keys = SettingsKeys;

// The option items as one value in the settings file: each under its own key, in the items'
// order; a missing or damaged key keeps the option as it was, and a damaged one is kept at the
// save when asked.
class TestWindowOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void optionsRoundTrip();
    void optionValues_data();
    void optionValues();
    void damagedKeysAreKeptAtTheSave();

private:
    void writeSettings(const QByteArray &text);
    QByteArray settingsText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;
};

void TestWindowOptions::init()
{
    // Qt Test runs init before each test function, so every test starts from an empty folder;
    // replacing the pointer deletes the previous QTemporaryDir, which removes its folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = m_dir->filePath(QStringLiteral("tarsel@user-host.INI"));
}

void TestWindowOptions::writeSettings(const QByteArray &text)
{
    QFile file(m_settings);
    // A failed open fails the test but returns only from this helper, so the calling test goes on
    // with no file written.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray TestWindowOptions::settingsText() const
{
    QFile file(m_settings);
    // A missing or unreadable file gives an empty array rather than failing here, so the
    // comparison that follows reports it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestWindowOptions::optionsRoundTrip()
{
    // Every option away from its default, so that each key is seen to load back.
    WindowOptions saved;
    for (const OptionKey &key : OptionKeys())
        saved.*key.tick = !(saved.*key.tick);
    IniDocument ini(m_settings);
    // A folder entry is written first, to show that SaveOptions writes only the [OPTIONS] keys and
    // places that section after the one already there.
    ini.writeString(Keys::FoldersSection, Keys::Source.name, QStringLiteral("/source"));
    SaveOptions(ini, saved);
    ini.save();

    // Only the options, under their own names, in the items' order.
    const QByteArray text = settingsText();
    QCOMPARE(text, QByteArray("[DOSSIER]\r\nSOURCE=/source\r\n[OPTIONS]\r\n"
                              "chk_AffDossierTrouve=0\r\nchk_AFFConsole=0\r\nchk_ZIP=0\r\n"
                              "chk_Zip_PW=1\r\nchk_AutoRun=1\r\nchk_AutoCopy=0\r\nchk_OPEN=0\r\n"
                              "chk_FORCE=0\r\nchk_AutoClose=1\r\nchk_SinceLast=1\r\n"
                              "chk_Verify=1\r\nchk_Zip_AES=1\r\n"));

    WindowOptions loaded;
    // An empty list means no key was found damaged.
    QCOMPARE(LoadOptions(IniDocument(m_settings), loaded), QStringList());
    QVERIFY(loaded == saved);
    // Each key reads into its own option.
    for (const OptionKey &key : OptionKeys()) {
        WindowOptions one;
        // The file holds this one key, set to the opposite of its default; every other option must
        // then keep its default.
        writeSettings("[OPTIONS]\r\n" + key.name.toUtf8() + "=" +
                      (WindowOptions().*key.tick ? "0" : "1") + "\r\n");
        LoadOptions(IniDocument(m_settings), one);
        for (const OptionKey &other : OptionKeys())
            QCOMPARE(one.*other.tick, other.name == key.name ? !(WindowOptions().*key.tick)
                                                             : WindowOptions().*other.tick);
    }
}

void TestWindowOptions::optionValues_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("designed");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<bool>("damaged");

    // "yes" is no number, so the key is reported damaged and force keeps the value set before the
    // load; any nonzero number ticks, "0x1" included; a missing key keeps that value and is not
    // reported.
    QTest::newRow("yes keeps ticked") << QByteArray("yes") << true << true << true;
    QTest::newRow("yes keeps unticked") << QByteArray("yes") << false << false << true;
    QTest::newRow("2 ticks") << QByteArray("2") << false << true << false;
    QTest::newRow("0x1 ticks") << QByteArray("0x1") << false << true << false;
    QTest::newRow("0 unticks") << QByteArray("0") << true << false << false;
    QTest::newRow("missing keeps ticked") << QByteArray() << true << true << false;
    QTest::newRow("missing keeps unticked") << QByteArray() << false << false << false;
}

void TestWindowOptions::optionValues()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, designed);
    QFETCH(bool, expected);
    QFETCH(bool, damaged);

    // A null value gives an [OPTIONS] section without chk_FORCE, so the key is missing while the
    // section exists.
    writeSettings(stored.isNull() ? QByteArray("[OPTIONS]\r\nchk_ZIP=1\r\n")
                                  : "[OPTIONS]\r\nchk_FORCE=" + stored + "\r\n");
    WindowOptions options;
    options.force = designed;
    const QStringList damagedKeys = LoadOptions(IniDocument(m_settings), options);
    QCOMPARE(options.force, expected);
    QCOMPARE(damagedKeys, damaged ? QStringList{"chk_FORCE"} : QStringList());
}

void TestWindowOptions::damagedKeysAreKeptAtTheSave()
{
    writeSettings("[OPTIONS]\r\nchk_FORCE=oui\r\nchk_ZIP=non\r\n");
    WindowOptions options;
    const QStringList damaged = LoadOptions(IniDocument(m_settings), options);
    // The file lists chk_FORCE first, but the list follows the items' order, in which chk_ZIP
    // comes before chk_FORCE.
    QCOMPARE(damaged, (QStringList{"chk_ZIP", "chk_FORCE"}));

    options.force = false;
    options.zip = false;
    IniDocument ini(m_settings);
    // chk_FORCE is named to be kept, so its damaged text "oui" stays even though force is now
    // false; chk_ZIP is not named and is written as 0.
    SaveOptions(ini, options, {QStringLiteral("chk_FORCE")});
    ini.save();
    const QByteArray text = settingsText();
    QVERIFY2(text.contains("chk_FORCE=oui\r\n"), text.constData());
    QVERIFY2(text.contains("chk_ZIP=0\r\n"), text.constData());
}

QTEST_MAIN(TestWindowOptions)
#include "tst_windowoptions.moc"
