#pragma once

#include <QDate>
#include <QString>
#include <functional>

// What the walk reads from the window. The date mode and the calendar day are read again for
// every folder, so a change made while the walk lets the queue run applies from the next folder.
struct ScanContext {
    QString mask;       // the file mask, as typed
    QString sourceText; // removed (every occurrence, exact) from a folder path for its found entry
    std::function<int()> dateMode;
    std::function<QDate()> calendarDay;
};

// Receives what the walk finds, in walk order. Paths are path texts (core/nativepath.h): they
// convert back to the listed bytes with PathToNative, and are shown through DisplayPath.
class ScanSink
{
public:
    virtual ~ScanSink() = default;
    virtual void folderEntered(const QString &folder) = 0;
    // fileUtcMsecs is the last-write time as the listing read it, fileLocalMsecs the same in
    // local time; selectedCount counts the files selected so far, this one included;
    // listingPosition is the entry's position among the entries of its folder's listing that
    // match the mask.
    virtual void fileSelected(const QString &fullPath, qint64 fileLocalMsecs, qint64 fileUtcMsecs,
                              qint64 size, int selectedCount, int listingPosition) = 0;
    // The folder of the file about to be selected holds its first selected file: its path
    // relative to the source, called before that file's fileSelected.
    virtual void folderFound(const QString &relativeFolder) = 0;
    // After a folder's files: the place to let the queue run. False stops the walk.
    virtual bool folderFilesDone() = 0;
    // A folder that cannot be listed (no access, removed meanwhile, path too long), with the
    // system's reason: the walk goes on without its files and subfolders.
    virtual void folderUnreadable(const QString &folder, const QString &reason) = 0;
    // An entry that the mask and the date would select but that is no file to back up: a pipe,
    // a socket or a device. It is not selected.
    virtual void specialSkipped(const QString &path) = 0;
    // A link that the walk does not follow: a link to a folder (unless hidden, as a hidden folder
    // is not entered), or a link that leads nowhere, whatever the mask.
    virtual void linkNotFollowed(const QString &path) = 0;
};

// Walks folder (ending with the delimiter) depth first, pre-order: a folder's own files that
// match the mask and the date, in listing order, then its subfolders in listing order. Hidden
// files are selected and links to files are selected for their content; hidden folders are not
// entered, nor are links to folders; pipes, sockets and devices are not selected. A folder that
// cannot be listed, a link not followed and a special entry left out are reported to the sink.
// Returns false when the sink stopped the walk. readers threads list folders ahead of the walk
// (none: the walk lists each folder in its turn), from the start or once the walk's own
// listings wait on the disk; the sink and the context are called on the calling thread only, in
// walk order.
inline constexpr int ScanReadAheadThreads = 3;
enum class ReadAheadStart { WhenListingsWait, AtOnce };
bool ScanFolder(const QString &folder, const ScanContext &context, ScanSink &sink,
                int readers = ScanReadAheadThreads,
                ReadAheadStart start = ReadAheadStart::WhenListingsWait);
