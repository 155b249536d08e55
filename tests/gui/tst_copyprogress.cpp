#include "../support.h"
#include "core/environment.h"
#include "gui/copysink.h"
#include "gui/dialogseams.h"
#include "gui/filedialogs.h"
#include "gui/folderfield.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "gui/questionbox.h"
#include "gui/selectiongrid.h"
#include "gui/shellopen.h"
#include "gui/transferrun.h"
#include "windowfixture.h"

#include <QAction>
#include <QDir>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

class TestCopyProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void largeCopyKeepsItsWords();
    void wordsReachTheGridInOrderOneChangePerBatch();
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
    QDir().mkpath(source + QStringLiteral("gros"));
    QDir().mkpath(target);
    QByteArray chunk(1 << 20, 'x');
    QFile large(source + QStringLiteral("gros/image.iso"));
    QVERIFY(large.open(QIODevice::WriteOnly));
    for (int i = 0; i < 96; ++i) {
        chunk[0] = char(i);
        large.write(chunk);
    }
    large.close();
    for (const char *name : {"a.txt", "b.txt", "gros/c.txt"}) {
        QFile small(source + QString::fromLatin1(name));
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write(name);
    }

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

// The worker's words wait for the window's next paint; each row then shows its last word, the
// first pass's grid-only mark never reaches the hidden list, and the grid changes once.
void TestCopyProgress::wordsReachTheGridInOrderOneChangePerBatch()
{
    StartAsANewProcess();
    const std::unique_ptr<TForm1> form = NewForm();
    const WindowView view(form.get());
    for (int row = 0; row < 3; ++row)
        view.grid()->appendRow(QStringLiteral("/s/f%1").arg(row), QStringLiteral("date"));
    view.grid()->flush();
    WorkerCopySink sink(*view.only<TransferRun>(), 3, {});
    QSignalSpy changes(view.grid(), &QAbstractItemModel::dataChanged);
    std::thread worker([&] {
        sink.setRowResult(1, RowResult::Created, true);
        for (int row = 0; row < 3; ++row) {
            sink.setRowResult(row, RowResult::NotTransferred, false);
            sink.fileStarted(row, view.rows().path(row));
            sink.setRowResult(row, row == 1 ? RowResult::Created : RowResult::Replaced, false);
        }
        sink.setRowResult(1, RowResult::Failed, false);
    });
    worker.join();
    QCOMPARE(TextsOf(view.rows()), QStringList(3, QStringLiteral("date")));
    // The bar shows the bytes copied so far, inside a file too.
    view.only<TransferRun>()->setSelectedSize(1000);
    sink.bytesCopied(400);
    sink.show();
    QCOMPARE(view.find<QProgressBar>("ProgressBar")->value(), 400);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(TextsOf(view.rows()), (QStringList{QStringLiteral("Remplacé"), QStringLiteral("Echec"),
                                                QStringLiteral("Remplacé")}));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(view.grid()->value(row), view.rows().text(row));
    QCOMPARE(view.panelText(3), QStringLiteral("/s/f2"));
    RemoveWindowFiles();
}

QTEST_MAIN(TestCopyProgress)
#include "tst_copyprogress.moc"
