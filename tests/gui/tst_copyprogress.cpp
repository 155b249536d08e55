/*
 * Copies a tree of three small files and one 96 MiB file through the main window and checks that
 * each of the four rows ends as "Créé" with an equal size at the target. It also checks that the
 * progress bar is hidden again once the copy has returned. Each MiB of the large file begins with
 * its own index, so reading one byte at the last MiB shows that the end of the file arrived in
 * place.
 */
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
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Three small files and one of 96 MiB, whose every MiB starts with its number.
bool WriteTree(const QString &source, const QString &target)
{
    // The large file sits in the gros subfolder, so the walk has to descend; the target folder is
    // made up front.
    if (!QDir().mkpath(source + QStringLiteral("gros")) || !QDir().mkpath(target))
        return false;
    // One 1 MiB buffer is reused for all 96 writes and only its first byte changes, so chunk i
    // begins with byte value i; for example, chunk 95 starts at offset 95 << 20.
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
        // Each small file holds its own name as text, so none of them is empty.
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
    // Automatic copy is off, so the selection stops after listing the rows and DO_COPY below runs
    // the copy on its own.
    view.setOption("chk_AutoCopy", false);
    view.setText("DirSOURCE", source);
    view.setText("DirCIBLE", target);
    form.show();
    view.trigger("act_BtnSEL");
    // Four rows: the three small files and the large one.
    QCOMPARE(view.rows().size(), 4);

    view.trigger("DO_COPY");
    QVERIFY(!view.find<QProgressBar>("ProgressBar")->isVisible());

    for (int i = 0; i < view.rows().size(); ++i) {
        QCOMPARE(view.rows().text(i), QStringLiteral("Créé"));
        // The target path is the row's path with the source prefix replaced by the target folder.
        const QString copied = target + view.rows().path(i).mid(source.size());
        QCOMPARE(QFileInfo(copied).size(), QFileInfo(view.rows().path(i)).size());
    }
    QFile copiedLarge(target + QStringLiteral("gros/image.iso"));
    QVERIFY(copiedLarge.open(QIODevice::ReadOnly));
    // 95 << 20 is the first byte of the last MiB, which must read 95.
    QVERIFY(copiedLarge.seek(95 << 20));
    QCOMPARE(copiedLarge.read(1), QByteArray(1, char(95)));
    RemoveWindowFiles();
}

QTEST_MAIN(TestCopyProgress)
#include "tst_copyprogress.moc"
