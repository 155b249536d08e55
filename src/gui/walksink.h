#pragma once

// The walk's reports to the selection, which passes them on.

#include "core/progress.h"
#include "core/scan.h"

#include <QElapsedTimer>
#include <QStringList>

class SelectionRun;

// The lists and the grid grow, the panels follow at most every 50 ms, and input is handled
// after the first folder's files, then after a folder's files at most every 5 ms, so that a
// cancel acts at once.
class WalkSink : public ScanSink
{
public:
    explicit WalkSink(SelectionRun &run);
    ~WalkSink() override;

    void folderEntered(const QString &folder) override;
    void fileSelected(const QString &fullPath, qint64 fileLocalMsecs, qint64 fileUtcMsecs,
                      qint64 size, int selectedCount, int listingPosition) override;
    void folderFound(const QString &relativeFolder) override;
    void folderUnreadable(const QString &folder, const QString &reason) override;
    void specialSkipped(const QString &path) override;
    void linkNotFollowed(const QString &path) override;
    bool folderFilesDone() override;

    // Pipes, sockets and devices left out so far.
    int specialsSkipped() const { return m_specials; }
    // The bytes of the files selected so far.
    qint64 size() const { return m_size; }

private:
    void paintIfDue();
    void flush();

    SelectionRun &m_run;
    QElapsedTimer m_paint;
    QElapsedTimer m_input; // since input was last handled
    QString m_folder;
    QStringList m_folders; // found folders not yet shown
    int m_foldersSeen = 0;
    int m_selected = 0; // files selected so far
    int m_position = 0; // the last selected file's place in its folder's listing
    int m_specials = 0;
    qint64 m_size = 0;
    FileDateTexts m_dateTexts;
};
