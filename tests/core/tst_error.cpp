// Why something failed, as a user reads it under a scheduler, whose locale is not French: the
// French reason first, the system's own words after it.

#include "core/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

class TestError : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reasons_data();
    void reasons();
    // Qt's file classes on Windows may call the system again after a failure, which resets its
    // code: there the program keeps Qt's own words.
#ifndef Q_OS_WIN
    void qtFileError();
#endif
};

Q_DECLARE_METATYPE(ErrorSite)

void TestError::initTestCase()
{
    // A scheduler's locale.
    std::setlocale(LC_ALL, "C");
}

void TestError::reasons_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<ErrorSite>("site");
    QTest::addColumn<QString>("name");
    // The French words before the system's text in parentheses; empty: the system's text alone.
    QTest::addColumn<QString>("reason");

    const ErrorSite any = ErrorSite::Any;
    const ErrorSite target = ErrorSite::Target;
    const ErrorSite naming = ErrorSite::TargetName;
    const QString nameRefused = QStringLiteral("nom refusé par le système de fichiers de la cible");
#ifdef Q_OS_WIN
    QTest::newRow("missing") << int(ERROR_PATH_NOT_FOUND) << any << QString() << "introuvable";
    QTest::newRow("not a folder") << int(ERROR_DIRECTORY) << any << QString()
                                  << "n'est pas un dossier";
    QTest::newRow("access refused")
        << int(ERROR_ACCESS_DENIED) << any << QString() << "accès refusé";
    QTest::newRow("disk full") << int(ERROR_HANDLE_DISK_FULL) << target << QString()
                               << "disque plein";
    QTest::newRow("name refused") << int(ERROR_INVALID_NAME) << naming << "a?.txt" << nameRefused;
    QTest::newRow("too large for the target")
        << int(ERROR_FILE_TOO_LARGE) << target << QString()
        << "fichier trop grand pour le système de fichiers de la cible";
    QTest::newRow("read-only medium")
        << int(ERROR_WRITE_PROTECT) << target << QString() << "support en lecture seule";
    QTest::newRow("link in the target") << int(ERROR_CANT_RESOLVE_FILENAME) << target << QString()
                                        << "lien symbolique dans la cible, non suivi";
    QTest::newRow("other") << int(ERROR_SHARING_VIOLATION) << target << QString() << QString();
#else
    QTest::newRow("missing") << ENOENT << any << QString() << "introuvable";
    QTest::newRow("not a folder") << ENOTDIR << any << QString() << "n'est pas un dossier";
    QTest::newRow("access refused") << EACCES << any << QString() << "accès refusé";
    QTest::newRow("not permitted") << EPERM << naming << "notes.txt"
                                   << "accès refusé";
    QTest::newRow("disk full") << ENOSPC << target << QString() << "disque plein";
    QTest::newRow("quota") << EDQUOT << target << QString() << "disque plein";
    // FAT and exFAT through FUSE: a name with a character they refuse, or ending with a dot or a
    // space, in a file's name or a folder's below the target.
    QTest::newRow("FAT character") << EPERM << naming << "notes:juin.txt" << nameRefused;
    QTest::newRow("exFAT character") << ENOENT << naming << "notes?.txt" << nameRefused;
    QTest::newRow("missing where a name is given") << ENOENT << naming << "notes.txt"
                                                   << "introuvable";
    QTest::newRow("FAT folder's end") << EACCES << naming << "photos./2024/" << nameRefused;
    QTest::newRow("invalid name") << EINVAL << naming << "notes.txt" << nameRefused;
    QTest::newRow("invalid elsewhere") << EINVAL << target << "notes:juin.txt" << QString();
    QTest::newRow("encoding") << EILSEQ << naming << "\u00e9t\u00e9" << nameRefused;
    QTest::newRow("too long") << ENAMETOOLONG << naming << QString(300, u'n') << nameRefused;
    QTest::newRow("path too long in the source") << ENAMETOOLONG << any << QString() << QString();
    QTest::newRow("too large for the target")
        << EFBIG << target << QString()
        << "fichier trop grand pour le système de fichiers de la cible";
    QTest::newRow("too large") << EFBIG << any << QString() << "fichier trop grand";
    QTest::newRow("read-only medium") << EROFS << target << QString() << "support en lecture seule";
    QTest::newRow("link in the target") << ELOOP << naming << "sous/"
                                        << "lien symbolique dans la cible, non suivi";
    QTest::newRow("links in a loop in the source") << ELOOP << any << QString() << QString();
    QTest::newRow("other") << EIO << target << QString() << QString();
#endif
}

void TestError::reasons()
{
    QFETCH(int, error);
    QFETCH(ErrorSite, site);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString system = SystemErrorText(error);
#ifndef Q_OS_WIN
    // The C locale's words: English.
    QVERIFY2(system.contains(u' ') && system == QString::fromLatin1(std::strerror(error)),
             qPrintable(system));
#endif
    QCOMPARE(ErrorReason(error, site, name),
             reason.isEmpty() ? system : reason + QStringLiteral(" (") + system + u')');
}

// A file the program writes with Qt's file classes tells why it could not be made in the same
// words.
#ifndef Q_OS_WIN
void TestError::qtFileError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("absent/LISTE_FICHIERS.LOG")));
    QVERIFY(!file.open(QIODevice::WriteOnly));
    const QString reason = FileErrorReason(file.errorString());
    QVERIFY2(reason.startsWith(QStringLiteral("introuvable (")) &&
                 reason.endsWith(file.errorString() + u')'),
             qPrintable(reason));
}
#endif

QTEST_GUILESS_MAIN(TestError)
#include "tst_error.moc"
