/*
 * Checks that the settings store, used on a plain widget with files in a temporary folder, gives
 * back after a load what it saved, keeps the text of values it could not read, and rewrites list
 * files in the encoding they were read in. Each test builds its own store and values and goes
 * through load, then save, then often a second load with a fresh store. The store reads problems
 * out into the list that load returns.
 */
#include "core/inifile.h"
#include "core/listfile.h"
#include "core/settingskeys.h"
#include "core/textfile.h"
#include "gui/mainwindow_texts.h"
#include "gui/settingsstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace Keys = SettingsKeys;

// The settings store alone, on a plain widget and files of a temporary
// folder: what it saves loads back, what it could not read stays as stored, and the list files
// keep their encoding.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void valuesLoadBackAsSaved();
    void damagedValuesAreKeptAtTheSave();
    void listFilesKeepTheirEncoding_data();
    void listFilesKeepTheirEncoding();

private:
    // Loads through the store with a hook that adds one fixed problem, so a test can see where the
    // hook's entry falls among the store's own problems.
    QStringList load(SettingsStore &store, WindowSettings &values);
    QByteArray settingsText() const;

    // Made anew in init, so each test starts with no settings or list files from an earlier one.
    std::unique_ptr<QTemporaryDir> m_dir;
    SettingsFiles m_files;
    QWidget m_window;
};

void TestSettingsStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_files = {m_dir->filePath(QStringLiteral("settings.ini")),
               m_dir->filePath(QStringLiteral("sources.txt")),
               m_dir->filePath(QStringLiteral("targets.txt"))};
    m_window.setObjectName(QStringLiteral("Form1"));
}

QStringList TestSettingsStore::load(SettingsStore &store, WindowSettings &values)
{
    return store.load(m_files, &m_window, values, [](const IniDocument &, QStringList &problems) {
        problems << QStringLiteral("after the lists");
    });
}

QByteArray TestSettingsStore::settingsText() const
{
    QFile file(m_files.settings);
    // A missing or unreadable file gives an empty array, which fails every contains check that
    // uses it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSettingsStore::valuesLoadBackAsSaved()
{
    SettingsStore store;
    WindowSettings values;
    // With no files yet, the hook's entry is the only problem, the lists stay unset and the delay
    // and 7-Zip path take their defaults.
    QCOMPARE(load(store, values), QStringList{QStringLiteral("after the lists")});
    QVERIFY(!values.sources && !values.targets);
    QCOMPARE(values.delay, Keys::DelayDefault);
    QVERIFY(!values.sevenZip.isEmpty());

    values.source = QStringLiteral("/données/source");
    values.target = QStringLiteral("/données/cible");
    values.sources = QStringList{QStringLiteral("/a"), QStringLiteral("/été")};
    values.targets = QStringList{QStringLiteral("/b")};
    values.compare = 2;
    values.delay = 25;
    values.gridWidth = 140;
    values.options.zip = false;
    values.options.autoRun = true;
    store.save(&m_window, values);
    // The 7-Zip program is written by its own command, not by the save.
    IniWriteString(Keys::SevenZip.section, Keys::SevenZip.name, QStringLiteral("/opt/7zz"),
                   m_files.settings);

    // A fresh store and fresh values, so nothing carries over in memory and every value must come
    // back from the files.
    SettingsStore again;
    WindowSettings loaded;
    QCOMPARE(load(again, loaded), QStringList{QStringLiteral("after the lists")});
    QCOMPARE(loaded.source, values.source);
    QCOMPARE(loaded.target, values.target);
    QCOMPARE(loaded.sources, values.sources);
    QCOMPARE(loaded.targets, values.targets);
    QCOMPARE(loaded.delay, 25);
    QCOMPARE(loaded.sevenZip, QStringLiteral("/opt/7zz"));
    QVERIFY(loaded.options == values.options);
    // Compare and grid width are checked in the settings file itself rather than in the loaded
    // values.
    const IniDocument ini(m_files.settings);
    QCOMPARE(ini.readInteger(Keys::Compare.section, Keys::Compare.name, -1), 2);
    QCOMPARE(ini.readInteger(Keys::GridWidth.section, Keys::GridWidth.name, -1), 140);
}

void TestSettingsStore::damagedValuesAreKeptAtTheSave()
{
    QFile file(m_files.settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A word for the delay and an unrecognised word for the zip option, both values the store
    // cannot read.
    file.write("[OPTIONS]\r\nDELAI=vingt\r\nchk_ZIP=oui\r\n");
    file.close();

    SettingsStore store;
    WindowSettings values;
    const QStringList problems = load(store, values);
    // The hook's entry lands between the two damaged values: the option is reported before it and
    // the delay after it.
    QCOMPARE(
        problems,
        QStringList(
            {MainWindowTexts::DamagedValue.arg(Keys::OptionsSection, QStringLiteral("chk_ZIP")),
             QStringLiteral("after the lists"),
             MainWindowTexts::DamagedValue.arg(Keys::Delay.section, Keys::Delay.name)}));
    QCOMPARE(values.delay, Keys::DelayDefault);

    values.delay = 30;
    values.source = QStringLiteral("/source");
    values.options.zip = true;
    store.save(&m_window, values);
    const QByteArray text = settingsText();
    // Although delay and zip were set in the values, the save writes back the damaged text as it
    // was read, while the source, never damaged, is written as given.
    QVERIFY2(text.contains("DELAI=vingt\r\n"), text.constData());
    QVERIFY2(text.contains("chk_ZIP=oui\r\n"), text.constData());
    QVERIFY2(text.contains("SOURCE=/source\r\n"), text.constData());

    // The user's own tick wins over the damaged value.
    store.optionChangedByUser(&WindowOptions::zip);
    // Only zip was marked as changed by the user, so it is written as 1, while the delay, set to
    // 30 but never marked, keeps its damaged text.
    store.save(&m_window, values);
    const QByteArray changed = settingsText();
    QVERIFY2(changed.contains("chk_ZIP=1\r\n"), changed.constData());
    QVERIFY2(changed.contains("DELAI=vingt\r\n"), changed.constData());
}

void TestSettingsStore::listFilesKeepTheirEncoding_data()
{
    QTest::addColumn<ListEncoding>("encoding");

    QTest::newRow("UTF-16 LE") << ListEncoding::Utf16LE;
    QTest::newRow("UTF-16 BE") << ListEncoding::Utf16BE;
    QTest::newRow("UTF-8 with a byte-order mark") << ListEncoding::Utf8Bom;
}

void TestSettingsStore::listFilesKeepTheirEncoding()
{
    QFETCH(ListEncoding, encoding);
    const QStringList stored{QStringLiteral("/été")};
    // Both list files start in the row's encoding before any load.
    WriteListFile(m_files.sources, stored, encoding);
    WriteListFile(m_files.targets, stored, encoding);

    SettingsStore store;
    WindowSettings values;
    load(store, values);
    QCOMPARE(values.sources, stored);
    QCOMPARE(values.targets, stored);
    const QStringList grown{QStringLiteral("/été"), QStringLiteral("/hiver")};
    values.sources = grown;
    values.targets = grown;
    store.save(&m_window, values);

    // After growing to two entries, each list file must still begin with its byte-order mark and
    // read back in the encoding it had.
    for (const QString &path : {m_files.sources, m_files.targets}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(ByteOrderMark(encoding)));
        const ListFile read = ReadListFile(path);
        QCOMPARE(read.encoding, encoding);
        QCOMPARE(read.lines, grown);
    }
}

QTEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
