/*
 * Exercises TForm_exclu against a list file and a settings file placed in a fresh temporary folder
 * for each test. The window reads the list when it is constructed. On closing or Escape it writes
 * the list back and stores its placement in the settings file, under the program's base-name
 * section with its object name as key. Messages run in test mode for the whole case, and each test
 * checks the shown() list, which init clears. The cases cover encodings that must round-trip byte
 * for byte, the preset action, an empty list, a list path that is a folder, a damaged placement
 * value, and the first placement over a parent window.
 */
#include "core/environment.h"
#include "core/inifile.h"
#include "gui/exclusionswindow.h"
#include "gui/messagebox.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The patterns the Delphi1 action puts in the list, in this order. The preset test compares both
// the model and the written file against it.
const QStringList DelphiPreset = {
    QStringLiteral("*.ini"), QStringLiteral("*.dcu"), QStringLiteral("*.cfg"),
    QStringLiteral("*.dof"), QStringLiteral("*.dsk"), QStringLiteral("*.ddp"),
    QStringLiteral("*.zip"),
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, exactly like an empty file; tests that must
    // tell these apart check that the file exists first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Also fails on a short write, not only when the open fails.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class tst_ExclusionsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void roundTripKeepsFileAndPlacement_data();
    void roundTripKeepsFileAndPlacement();
    void presetReplacesListAndEscapeSaves();
    void emptyListIsWritten();
    void unreadableFileIsReported();
    void badPlacementStillReadsList();
    void firstOpensOverTheMainWindow();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;
    QString m_list;
};

void tst_ExclusionsWindow::initTestCase()
{
    Messages::setTestMode(true);
}

void tst_ExclusionsWindow::init()
{
    // A new folder for each test, so no list or settings file carries over from the previous one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = m_dir->filePath(QStringLiteral("tarsel@user-host.INI"));
    m_list = m_dir->filePath(QStringLiteral("exclusions@user-host.txt"));
    // The shown list is static and shared across tests, so it is emptied here.
    Messages::clearShown();
}

void tst_ExclusionsWindow::roundTripKeepsFileAndPlacement_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // One text holding an accented folder pattern and an empty line. Reading it must give four
    // entries, with the empty line kept as an empty string.
    const QString text = QStringLiteral("*.bak\r\nCafé\\Brouillons\r\n\r\n*.tmp\r\n");
    QStringEncoder utf16le(QStringConverter::Utf16LE);
    QStringEncoder utf8(QStringConverter::Utf8);
    // Each row writes the same text in a different form. The window must read all of them to the
    // same patterns and, on closing, write back exactly the bytes it read.
    QTest::newRow("UTF-16 LE with mark") << QByteArray("\xFF\xFE") + QByteArray(utf16le(text));
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + QByteArray(utf8(text));
    QTest::newRow("without mark") << QByteArray(utf8(text));
    QTest::newRow("Windows-1252, from Windows")
        << QByteArray("*.bak\r\nCaf\xe9\\Brouillons\r\n\r\n*.tmp\r\n");
}

void tst_ExclusionsWindow::roundTripKeepsFileAndPlacement()
{
    QFETCH(QByteArray, bytes);

    QVERIFY(writeBytes(m_list, bytes));
    QRect placed;
    {
        TForm_exclu window(nullptr, m_settings, m_list);
        QCOMPARE(window.objectName(), QStringLiteral("Form_exclu"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Exclusions"));
        QCOMPARE(window.patterns(),
                 QStringList({QStringLiteral("*.bak"), QStringLiteral("Café\\Brouillons"),
                              QString(), QStringLiteral("*.tmp")}));
        // The list is deleted while the window is open, so the bytes found after closing can only
        // come from the window's own write.
        QVERIFY(QFile::remove(m_list));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An unusual position and size, so the reopened window can only match them if they were
        // saved and restored.
        window.move(70, 40);
        window.resize(260, 300);
        placed = window.frameGeometry();
        QVERIFY(window.close());
    }
    QCOMPARE(fileBytes(m_list), bytes);
    QVERIFY(!IniReadString(ExeBaseName(false), QStringLiteral("Form_exclu"), QString(), m_settings)
                 .isEmpty());

    TForm_exclu reopened(nullptr, m_settings, m_list);
    reopened.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reopened));
    // The frame geometry is compared because that is what was captured before closing.
    QCOMPARE(reopened.frameGeometry(), placed);
    // No message appears during the whole round trip, in any row.
    QVERIFY(Messages::shown().isEmpty());
}

void tst_ExclusionsWindow::presetReplacesListAndEscapeSaves()
{
    QVERIFY(writeBytes(m_list, "*.old\r\n"));
    TForm_exclu window(nullptr, m_settings, m_list);
    auto *delphi = window.findChild<QAction *>(QStringLiteral("Delphi1"));
    QVERIFY(delphi);
    QCOMPARE(delphi->text(), QStringLiteral("Delphi"));
    // The preset replaces the old "*.old" entry rather than adding to it.
    delphi->trigger();
    QCOMPARE(window.patterns(), DelphiPreset);
    QCOMPARE(window.Liste_EXCLUS->count(), DelphiPreset.size());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    // The expected file is UTF-8 with CRLF after every pattern, the last one included, and nothing
    // in front of the first.
    QCOMPARE(fileBytes(m_list), DelphiPreset.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

void tst_ExclusionsWindow::emptyListIsWritten()
{
    // With no list file, the window starts empty, and closing creates the file with zero bytes.
    TForm_exclu window(nullptr, m_settings, m_list);
    QVERIFY(window.patterns().isEmpty());
    window.close();
    QVERIFY(QFile::exists(m_list));
    QCOMPARE(fileBytes(m_list), QByteArray());

    // A file holding only the mark reads as no patterns, and closing writes the mark back alone,
    // so the file's form survives an empty list.
    QVERIFY(writeBytes(m_list, "\xFF\xFE"));
    TForm_exclu marked(nullptr, m_settings, m_list);
    QVERIFY(marked.patterns().isEmpty());
    QVERIFY(QFile::remove(m_list));
    marked.close();
    QCOMPARE(fileBytes(m_list), QByteArray("\xFF\xFE"));
}

void tst_ExclusionsWindow::unreadableFileIsReported()
{
    // A folder at the list path makes the read fail, and one error names that path.
    QVERIFY(QDir().mkpath(m_list));
    TForm_exclu window(nullptr, m_settings, m_list);
    QCOMPARE(Messages::shown().size(), 1);
    Messages::Shown read = Messages::shown().constFirst();
    QCOMPARE(read.kind, Messages::Error);
    QVERIFY2(
        read.text.startsWith(
            QStringLiteral("Impossible de lire la liste des exclusions \"%1\" : ").arg(m_list)),
        qPrintable(read.text));

    // Closing does not replace the list it could not read.
    window.close();
    QCOMPARE(Messages::shown().size(), 1);
    QVERIFY(QFileInfo(m_list).isDir());

    // A list that was read but can no longer be written is reported at closing.
    QVERIFY(QDir(m_list).removeRecursively());
    TForm_exclu second(nullptr, m_settings, m_list);
    // The preset gives the window something to write; the folder made next at the list path makes
    // that write fail when the window closes.
    second.Delphi1Click();
    QVERIFY(QDir().mkpath(m_list));
    second.close();
    QCOMPARE(Messages::shown().size(), 2);
    const Messages::Shown written = Messages::shown().constLast();
    QCOMPARE(written.kind, Messages::Error);
    QVERIFY2(written.text.startsWith(
                 QStringLiteral("Impossible d'enregistrer la liste des exclusions \"%1\" : ")
                     .arg(m_list)),
             qPrintable(written.text));
}

void tst_ExclusionsWindow::badPlacementStillReadsList()
{
    // A placement value that is not a number gives one message with the integer-conversion text,
    // while the list is still read and written back unchanged.
    QVERIFY(writeBytes(m_settings, "[" + ExeBaseName(false).toUtf8() + "]\r\nForm_exclu=abc\r\n"));
    QVERIFY(writeBytes(m_list, "*.log\r\n"));
    TForm_exclu window(nullptr, m_settings, m_list);
    QCOMPARE(Messages::shown().size(), 1);
    QCOMPARE(Messages::shown().constFirst().text,
             QStringLiteral("'abc' n'est pas une valeur entière correcte"));
    QCOMPARE(window.patterns(), QStringList({QStringLiteral("*.log")}));
    window.close();
    QCOMPARE(fileBytes(m_list), QByteArray("*.log\r\n"));
}

void tst_ExclusionsWindow::firstOpensOverTheMainWindow()
{
    QWidget main;
    main.setGeometry(300, 200, 420, 360);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    TForm_exclu window(&main, m_settings, m_list);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // With no stored placement, the window's center must fall inside the parent's frame; its
    // coordinates are printed when this fails.
    QVERIFY2(main.frameGeometry().contains(window.frameGeometry().center()),
             qPrintable(QStringLiteral("%1,%2").arg(window.x()).arg(window.y())));
}

QTEST_MAIN(tst_ExclusionsWindow)
#include "tst_exclusionswindow.moc"
