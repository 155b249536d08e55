// The main window's own copy: the window selects the files of a tree written today, then its copy
// command copies them into a target folder through the window's sink, progress bar, grid and
// console, as a click on the command does. Prints the number of rows, the seconds the copy
// command took (the start-up and the selection excluded) and the number of failures.
//
//   bench_windowcopy SOURCE TARGET

#include "core/environment.h"
#include "core/runreport.h"
#include "gui/folderfield.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "gui/questionbox.h"
#include "gui/selectiongrid.h"
#include "windowpart.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_windowcopy SOURCE TARGET\n");
        return 2;
    }
    Messages::setTestMode(true);
    QuestionBox::setTestMode(true);
    const QString source =
        IncludeTrailingDelimiter(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    const QString target =
        IncludeTrailingDelimiter(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
    if (!QDir().mkpath(target)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(target));
        return 1;
    }

    TForm1 form;
    WindowPart<QAction>(form, "chk_AutoCopy")->setChecked(false);
    WindowPart<QAction>(form, "chk_ZIP")->setChecked(false);
    WindowPart<QAction>(form, "chk_OPEN")->setChecked(false);
    WindowPart<QAction>(form, "chk_FORCE")->setChecked(true);
    WindowPart<FolderField>(form, "DirSOURCE")->setText(source);
    WindowPart<FolderField>(form, "DirCIBLE")->setText(target);
    WindowPart<QCalendarWidget>(form, "Calendar1")->setSelectedDate(QDate::currentDate());
    form.show();
    QCoreApplication::processEvents();
    WindowPart<QAction>(form, "act_BtnSEL")->trigger();

    QElapsedTimer timer;
    timer.start();
    WindowPart<QAction>(form, "act_BtnOK")->trigger();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const SelectionRows &rows =
        WindowPart<SelectionGridModel>(form, "ValueListEditorModel")->rows();
    const ResultCounts results = CountResults(rows);
    std::printf("%lld %.6f %d\n", static_cast<long long>(rows.size()), seconds,
                results.failed + results.notTransferred);
    QFile::remove(LogFileName());
    return results.failed + results.notTransferred == 0 ? 0 : 1;
}
