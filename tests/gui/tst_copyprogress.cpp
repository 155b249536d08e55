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
    form.chk_AutoCopy->setChecked(false);
    form.DirSOURCE->setText(source);
    form.DirCIBLE->setText(target);
    form.show();
    form.act_BtnSEL->trigger();
    QCOMPARE(form.selection().size(), 4);

    form.DO_COPY->trigger();
    QVERIFY(!form.ProgressBar->isVisible());

    for (int i = 0; i < form.selection().size(); ++i) {
        QCOMPARE(form.selection().text(i), QStringLiteral("Créé"));
        const QString copied = target + form.selection().path(i).mid(source.size());
        QCOMPARE(QFileInfo(copied).size(), QFileInfo(form.selection().path(i)).size());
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
    for (int row = 0; row < 3; ++row)
        form->ValueListEditorModel->appendRow(QStringLiteral("/s/f%1").arg(row),
                                              QStringLiteral("date"));
    form->ValueListEditorModel->flush();
    WorkerCopySink sink(*form->TransferRun1, 3, {});
    QSignalSpy changes(form->ValueListEditorModel, &QAbstractItemModel::dataChanged);
    std::thread worker([&] {
        sink.setRowResult(1, RowResult::Created, true);
        for (int row = 0; row < 3; ++row) {
            sink.setRowResult(row, RowResult::NotTransferred, false);
            sink.fileStarted(row, form->selection().path(row));
            sink.setRowResult(row, row == 1 ? RowResult::Created : RowResult::Replaced, false);
        }
        sink.setRowResult(1, RowResult::Failed, false);
    });
    worker.join();
    QCOMPARE(TextsOf(form->selection()), QStringList(3, QStringLiteral("date")));
    // The bar shows the bytes copied so far, inside a file too.
    form->TransferRun1->setSelectedSize(1000);
    sink.bytesCopied(400);
    sink.show();
    QCOMPARE(form->ProgressBar->value(), 400);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(TextsOf(form->selection()),
             (QStringList{QStringLiteral("Remplacé"), QStringLiteral("Echec"),
                          QStringLiteral("Remplacé")}));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(form->ValueListEditorModel->value(row), form->selection().text(row));
    QCOMPARE(form->panelText(3), QStringLiteral("/s/f2"));
    RemoveWindowFiles();
}

QTEST_MAIN(TestCopyProgress)
#include "tst_copyprogress.moc"
