#pragma once

#include "core/selectionrows.h"

#include <QHash>
#include <QSet>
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
// What "keep newer" does with a target file that is there.
enum class KeepNewer { Keep, Copy, KeepWhenSameSize };
// Weighs the last-write times (UTC milliseconds) of a source and its target as the target's file
// system gives them back. The target's shift is taken off its time first; times closer than its
// step (2 s on FAT) count as equal. A source later by the step at least is copied, any other is
// kept. On a file system of local times a clock change may have moved the target by an hour:
// exactly an hour off either way is kept when the sizes are equal, and a target that looks newer
// by less than an hour is copied over. Where the target's times are not trusted, a time that
// differs either way is copied, and an equal one kept when the sizes are equal.
KeepNewer WeighTarget(qint64 source, qint64 target, const platform::TargetTraits &traits);

// The names a folder of a target that takes names differing only in letter case for one holds,
// as it spells them.
class TargetNames
{
public:
    void add(const QString &name);
    // The name held under another spelling that a file named name would land on. found: the
    // target has an entry under name, which it alone can tell (its rules of letter case may not
    // be the program's). Empty when it has none, or when the folder holds name as it is spelled;
    // otherwise the spelling the folder holds that differs from name in letter case only, or
    // name itself when the program's rules find none.
    QString clashWith(const QString &name, bool found) const;

private:
    QSet<QString> m_names;
    QHash<QString, QString> m_folded; // a case-folded name, and a spelling the folder holds
};
// The two folder texts are equal, or they name the same existing folder.
bool SameFolder(const QString &a, const QString &b);
// Copies source over target with its last-write time, and its permission bits where the target
// takes them. The target keeps its old content until the new one is complete. Throws TarselError
// on failure, and when source and target are one and the same file.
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
    // Something the user should know of a row that was copied all the same (its time could not
    // be kept): one line, said after the row's word.
    virtual void warning(const QString &) {}
    // A row that ended "Echec": its source path and why, in the system's words where it has
    // them. Called after the row's word.
    virtual void fileFailed(int row, const QString &path, const QString &reason) = 0;
    // True once the copy is to stop (the program ends): a file being copied in the calling thread
    // stops between its chunks, whatever its size, and leaves nothing; it keeps its text, as the
    // files not begun do. The small files the workers have begun are finished whole and get their
    // words.
    virtual bool stopRequested() { return false; }
};

struct CopySummary {
    int failed = 0;
};

// Verify: each file is copied, then read back from the target's medium (not from the system's
// cache) and compared with what the copy read from the source, before it takes its name: one that
// reads back otherwise fails, and the target keeps what it held.
// Stage: the target is a staging folder, new and private to this run, whose files only live
// until the archiver has read them. A new file there shares its source's content where the
// system allows it (a hard link, or a clone of the content) and is copied otherwise.
enum class CopyMode { Copy, Verify, Stage };

// As many workers as the machine has cores, from 2 to 4: the copy of a small file mostly waits on
// the system. A checked copy (Verify) has 8, whatever the cores: each file waits for its flush to
// the medium, and the file system writes the flushes of files copied together at once.
int CopyWorkerThreads(CopyMode mode = CopyMode::Copy);

// Copies the rows' files into the target tree in two passes: first the target folders, then
// the files, each row getting its word. sourceText and targetText end with the delimiter. A
// failed copy, and a source that is gone or no longer a file when its turn comes, read "Echec"
// and count in failed; errors from the sink reach the caller.
//
// The target's folders are entered without following links, so nothing is written outside its
// tree: a link where a folder should be fails that folder's files. Without force a row is kept
// when its source, at the time the walk read, is not later than the file in the target by the
// step of the target's times. On a target that takes names differing only in letter case for
// one, a file whose name lands on another one held there fails.
//
// workers threads copy the small files, a few at a time, while the next rows are decided (none:
// each file is copied in its turn). The sink is called from the calling thread only, and each
// row's words, failure and messages reach it in row order, after those of the rows before. The
// sink is asked before each row whether to stop, and between the chunks of the files the calling
// thread copies.
CopySummary RunCopy(const SelectionRows &rows, const QString &sourceText, const QString &targetText,
                    bool force, CopySink &sink, CopyMode mode = CopyMode::Copy,
                    int workers = CopyWorkerThreads());
