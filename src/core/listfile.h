#pragma once

#include "core/selectionrows.h"
#include "core/textfile.h"

#include <QString>
#include <QStringList>

// Line-per-entry list files (folder histories, exclusion patterns). A file is read in the
// encoding it came in (see TextEncoding) and written back in it; a list that was never read from
// a file is written in the encoding of new files.
using ListEncoding = TextEncoding;

// The list files of the user on this computer, in the settings folder: the source and target
// histories and the exclusion patterns.
struct UserListFiles {
    QString sources, targets, exclusions;
};
UserListFiles UserListFileNames();

struct ListFile {
    QStringList lines;
    ListEncoding encoding = ListEncoding::System;
};

// A missing file reads as an empty list in the encoding of new files; an existing file that can't
// be read throws TarselError, at once also for a named pipe, a device or a file over the size cap
// (see ReadTextFile). Lines end at CR LF, LF or CR; a final line break adds no empty line.
ListFile ReadListFile(const QString &path);

// Every line, the last one too, ends with the line break the file being replaced uses (CR LF for
// a new file), after the encoding's byte-order mark; a list equal to the file's leaves its bytes
// as they were. The file is replaced through a temporary file, so a failed write leaves the old
// one whole; a failure throws TarselError("Impossible de créer le fichier \"<path>\". <reason>").
// A line holding a line break, or a character the encoding cannot hold, is left out and the
// others are written; then TarselError tells, one line each: "Ligne \"<line>\" refusée dans
// \"<path>\" : <reason>".
void WriteListFile(const QString &path, const QStringList &lines, ListEncoding encoding);

// The log of the selected paths: one per line with CRLF, without a byte-order mark, written in
// pieces through a temporary file, so that a million paths need no second copy in memory. Then
// the links the walk did not follow, one per line after "lien non suivi : ". The paths are
// written as the system spells them on POSIX, in UTF-8 on Windows.
// Throws TarselError("Impossible de créer le fichier \"%1\". %2") when it cannot be written
// whole; the old log is then kept.
void WriteLogFile(const QString &path, const SelectionRows &rows,
                  const QStringList &linksNotFollowed);
