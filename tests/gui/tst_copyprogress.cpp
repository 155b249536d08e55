#include "../support.h"
#include "core/environment.h"
#include "gui/dialogseams.h"
#include "gui/filedialogs.h"
#include "gui/folderfield.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "gui/questionbox.h"
#include "gui/selectiongrid.h"
#include "gui/shellopen.h"
#include "windowfixture.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Three small files and one of 96 MiB, whose every MiB starts with its number.
bool WriteTree(const QString &source, const QString &target)
{
    if (!QDir().mkpath(source + QStringLiteral("gros")) || !QDir().mkpath(target))
        return false;
    QByteArray chunk(1 << 20, 'x');
    QFile large(source + QStringLiteral("gros/image.iso"));
    if (!large.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < 96; ++i) {
        chunk[0] = char(i);
        if (large.write(chunk) != chunk.size())
            return false;
    }
    large.close();
    for (const char *name : {"a.txt", "b.txt", "gros/c.txt"}) {
        QFile small(source + QString::fromLatin1(name));
        if (!small.open(QIODevice::WriteOnly) || small.write(name) <= 0)
            return false;
    }
    return true;
}

} // namespace

class TestCopyProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void largeCopyKeepsItsWords();
    void escapeStopsTheCopy_data();
    void escapeStopsTheCopy();
};

void TestCopyProgress::initTestCase()
{
    QVERIFY(UseOwnConfigFolder());
}

void TestCopyProgress::largeCopyKeepsItsWords()
{
    StartAsANewProcess();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source/");
    const QString target = dir.path() + QStringLiteral("/cible/");
    QVERIFY(WriteTree(source, target));

    const std::unique_ptr<TForm1> owner = NewForm();
    TForm1 &form = *owner;
    const WindowView view(&form);
    view.setOption("chk_AutoCopy", false);
    view.setText("DirSOURCE", source);
    view.setText("DirCIBLE", target);
    form.show();
    view.trigger("act_BtnSEL");
    QCOMPARE(view.rows().size(), 4);

    view.trigger("DO_COPY");
    QVERIFY(!view.find<QProgressBar>("ProgressBar")->isVisible());

    for (int i = 0; i < view.rows().size(); ++i) {
        QCOMPARE(view.rows().text(i), QStringLiteral("Créé"));
        const QString copied = target + view.rows().path(i).mid(source.size());
        QCOMPARE(QFileInfo(copied).size(), QFileInfo(view.rows().path(i)).size());
    }
    QFile copiedLarge(target + QStringLiteral("gros/image.iso"));
    QVERIFY(copiedLarge.open(QIODevice::ReadOnly));
    QVERIFY(copiedLarge.seek(95 << 20));
    QCOMPARE(copiedLarge.read(1), QByteArray(1, char(95)));
    RemoveWindowFiles();
}

void TestCopyProgress::escapeStopsTheCopy_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("copy command") << QStringLiteral("DO_COPY");
    QTest::newRow("run command, the window disabled") << QStringLiteral("act_BtnOK");
}

// Escape during a copy stops it between two chunks of the large file: no part of it is left in
// the target and its row is not transferred.
void TestCopyProgress::escapeStopsTheCopy()
{
    QFETCH(QString, command);
    StartAsANewProcess();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source/");
    const QString target = dir.path() + QStringLiteral("/cible/");
    QVERIFY(WriteTree(source, target));
    const std::unique_ptr<TForm1> owner = NewForm();
    const WindowView view(owner.get());
    view.setOption("chk_AutoCopy", false);
    view.setOption("chk_OPEN", false);
    view.setText("DirSOURCE", source);
    view.setText("DirCIBLE", target);
    owner->show();
    view.trigger("act_BtnSEL");
    const int large = int(PathsOf(view.rows()).indexOf(source + QStringLiteral("gros/image.iso")));
    QVERIFY(large >= 0);

    // The Escape key waits in the queue: the copy's loop lets it through once the copy runs.
    QCoreApplication::postEvent(view.find<QLineEdit>("Edit_Masque"),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    view.trigger(command);

    QCOMPARE(view.rows().result(large), RowResult::NotTransferred);
    // Neither the large file nor a working file of it is left; the small file beside it may
    // have been copied before the key arrived.
    QStringList left = QDir(target + QStringLiteral("gros")).entryList(QDir::Files | QDir::Hidden);
    left.removeOne(QStringLiteral("c.txt"));
    QCOMPARE(left, QStringList());
    RemoveWindowFiles();
}

QTEST_MAIN(TestCopyProgress)
#include "tst_copyprogress.moc"
