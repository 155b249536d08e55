#pragma once

// The selection: the checks of the source and target folders, the walk of the source and the log
// of what it selected. It shows nothing: the selected files go into the grid's model, the walk's
// progress and lines go out through signals, and its end is a value the window shows. A folder
// that is missing is a question the window asks.

#include "core/criterion.h"
#include "core/runreport.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class FolderField;
class RunObserver;
class SelectionGridModel;

// The user's cancel of the walk (the cancel button, Escape): the walk stops after the folder under
// way. Each walk clears it when it starts.
extern bool CancelFlag;

// What a selection ended with.
struct SelectionEnd {
    // NotStarted: a folder check stopped the selection before its walk; Failed: a folder could
    // not be listed.
    RunOutcome outcome = RunOutcome::Done;
    bool walked = false;  // the folders passed their checks and the source was walked
    int count = 0;        // the files selected
    qint64 size = 0;      // their bytes
    qint64 startedAt = 0; // monotonic milliseconds at which the walk started
    double seconds = 0;   // the walk's and the log's time
    QString logError;     // why the log could not be written; empty when it was
};

class SelectionRun : public QObject
{
    Q_OBJECT
public:
    // The source and target fields are read when a selection starts, and the source field gets
    // its final delimiter; the walk's files go into grid.
    // Failed folders and the walk's notices go to reports.
    SelectionRun(FolderField *source, FolderField *target, SelectionGridModel *grid,
                 RunObserver &reports, QObject *parent = nullptr);

    // A field that names no folder stops the selection: whoever runs it asks the user, who may
    // pick another folder for the next run.
    void setFolderMissing(std::function<void(FolderField *field)> ask);
    // A source that is the file system's root is walked when ask confirms it or has the source
    // field name another folder (true); false, or no ask, stops the selection before its walk.
    void setRootQuestion(std::function<bool()> ask);

    // Checks the folders, walks the source for the files matching mask and the criterion (read
    // again for every folder, so that a change made during the walk applies from the next
    // folder), and writes the log. Throws TarselError when the walk cannot go on.
    SelectionEnd run(const QString &mask, const std::function<DateMode()> &dateMode,
                     const std::function<QDate()> &day);
    bool walking() const { return m_walking; }
    // The program ends: the walk under way stops after its folder, and none goes further.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }
    // The folders the last walk could not list, so far: failures of the run.
    int unreadable() const { return m_unreadable; }

    // Reports of the walk, from its sink.
    void folderUnreadable(const QString &folder, const QString &reason);
    void linkNotFollowed(const QString &path);
    SelectionGridModel *grid() const { return m_grid; }

signals:
    // The walk starts (true) or has ended (false).
    void walkingChanged(bool walking);
    void consoleLine(const QString &line);
    void panelText(int panel, const QString &text);
    void barText(const QString &text);
    // Folders holding selected files, relative to the source, in walk order.
    void foldersFound(const QStringList &folders);

private:
    void Scan_Source(const QString &sourceFolder, const QString &mask,
                     const std::function<DateMode()> &dateMode, const std::function<QDate()> &day,
                     SelectionEnd &end);

    FolderField *m_source;
    FolderField *m_target;
    SelectionGridModel *m_grid;
    RunObserver &m_reports;
    std::function<void(FolderField *)> m_folderMissing;
    std::function<bool()> m_rootQuestion;
    bool m_walking = false;
    bool m_stopped = false;
    int m_unreadable = 0; // folders the walk under way could not list
};
