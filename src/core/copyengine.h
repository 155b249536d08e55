#pragma once

#include "core/selectionrows.h"

#include <QString>
#include <QStringList>

// Up to and including the last delimiter.
QString FolderPart(const QString &path);
// After the last delimiter.
QString NamePart(const QString &path);
// The target folder of a listed file: targetText followed by the file's folder part without
// its first sourceLength characters (the cut is by length only).
QString TargetFolderFor(const QString &path, int sourceLength, const QString &targetText);
// Last-write time in local milliseconds, links followed; 0 when the path names nothing.
qint64 FileLastWriteTime(const QString &path);
// Strictly later, to the millisecond.
bool IsLater(qint64 source, qint64 target);
// The two folder texts are equal, or they name the same existing folder.
bool SameFolder(const QString &a, const QString &b);
// Copies source over target, keeping its last-write time and permission bits. The target keeps
// its old content until the new one is complete. Throws TarselError on failure, and when source
// and target are one and the same file.
void CopyFileReplacing(const QString &source, const QString &target);

// Receives the copy's progress and the rows' results.
class CopySink
{
public:
    virtual ~CopySink() = default;
    // gridOnly: the first pass's mark of a created folder, shown in the grid only; otherwise
    // the row's result in the list and the grid. May throw TarselError.
    virtual void setRowResult(int row, RowResult result, bool gridOnly) = 0;
    virtual void fileStarted(int row, const QString &path) = 0;
    virtual void message(const QString &text) = 0;
    virtual bool isExcluded(const QString &path) = 0;
    virtual void bytesCopied(qint64) {}
    // A row that ended "Echec": its source path and why, in the system's words where it has
    // them. Called after the row's word.
    virtual void fileFailed(int row, const QString &path, const QString &reason) = 0;
    // True once the copy is to stop (the program ends): the files whose copy has begun are
    // finished whole and get their words, the others are not copied and keep their text.
    virtual bool stopRequested() { return false; }
};

struct CopySummary {
    int failed = 0;
};

// Stage: the target is a staging folder, new and private to this run, whose files only live
// until the archiver has read them. A new file there shares its source's content where the
// system allows it (a hard link, or a clone of the content) and is copied otherwise.
enum class CopyMode { Copy, Stage };

// As many workers as the machine has cores, from 2 to 4: the copy of a small file mostly waits on
// the system.
int CopyWorkerThreads();

// Copies the rows' files into the target tree in two passes: first the target folders, then
// the files, each row getting its word. sourceText and targetText end with the delimiter. A
// failed copy, and a source that is gone or no longer a file when its turn comes, read "Echec"
// and count in failed; errors from the sink reach the caller.
//
// workers threads copy the small files, a few at a time, while the next rows are decided (none:
// each file is copied in its turn). The sink is called from the calling thread only, and each
// row's words, failure and messages reach it in row order, after those of the rows before. The
// sink is asked before each row whether to stop.
CopySummary RunCopy(const SelectionRows &rows, const QString &sourceText, const QString &targetText,
                    bool force, CopySink &sink, CopyMode mode = CopyMode::Copy,
                    int workers = CopyWorkerThreads());
