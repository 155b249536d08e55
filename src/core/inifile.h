#pragma once

#include "core/textfile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// INI settings files. Sections and keys are matched without regard to ASCII case; a value is
// the text after the first "=", without the blanks that follow the "=" (its own trailing blanks
// are kept: a folder name may end in one). Reads never fail: a missing file, section or key, or
// a value that is no whole number, gives the default.
//
// A file keeps the encoding it came in (see TextEncoding) and its line breaks; the lines the
// program does not change are written back byte for byte, comments and unknown keys included.

// A settings file read once, changed in memory, and replaced once by save(). The file is read
// and indexed in one pass: a read or a write then finds its key without going through the file.
class IniDocument
{
public:
    // Reads the file (an empty name means the shared settings file, DefaultIniFileName()). A
    // missing file is an empty document in the encoding of new files. A file that cannot be
    // read (see ReadTextFile: also a named pipe, a device or a file over the size cap) gives an
    // empty document that damage() tells about and that refuses to be saved, so that its
    // content is never replaced by defaults.
    explicit IniDocument(const QString &file);

    const QString &file() const { return m_file; }
    TextEncoding encoding() const { return m_encoding; }
    // Why the file could not be read, as a message for the user; empty when it was read or is
    // missing.
    const QString &damage() const { return m_damage; }
    // The reader's own words for it: the path and the reason, nothing about defaults.
    const QString &readFailure() const { return m_readFailure; }

    // A value is read up to its first 2047 characters, like the system's profile functions.
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // A decimal whole number, or a hexadecimal one after "0x" or "0X". When the key holds some
    // other text, the default is returned and *damaged, when given, is set.
    int readInteger(const QString &section, const QString &key, int defaultValue,
                    bool *damaged = nullptr) const;
    // readInteger with 1 or 0 as default; true when the number is not 0.
    bool readBool(const QString &section, const QString &key, bool defaultValue,
                  bool *damaged = nullptr) const;

    // Replaces the first matching key in place, or adds it after the last line of the first
    // matching section, or adds the section at the end. A value that cannot be stored (a line
    // break, a character the file's encoding cannot hold, a section name holding "]" or a key
    // holding "=") is refused: the key keeps what it held, and refusals() tells why.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // One message per refused write: "Valeur refusée pour <section>/<key> : <reason>".
    const QStringList &refusals() const { return m_refusals; }

    // Replaces the file once with the whole document, through a temporary file: the old file
    // stays whole unless every byte of the new one was written. Throws TarselError with
    // "Impossible d'écrire dans <file>" when the file cannot be written (also when it could not
    // be read, or when it is a UTF-16 file cut in the middle of a character that would gain
    // lines after the cut, where they could not be read back); when it was written but some
    // writes were refused, throws TarselError with the refusals, one per line.
    void save();

private:
    // The lines of one section, its header first; the first section of a document holds the
    // lines before any header and has none.
    struct Section {
        QString name; // in lower case
        QList<TextLine> lines;
        // Where a new key goes: after the section's last line that is not blank.
        qsizetype end = 0;
    };
    // Where a key lies, and where its value begins in its line.
    struct KeyPlace {
        qsizetype section = 0;
        qsizetype line = 0;
        qsizetype valueStart = 0;
    };

    void addLine(TextLine line);
    std::optional<QString> value(const QString &section, const QString &key) const;
    void insertLine(Section &section, qsizetype index, const TextLine &line);

    QString m_file;
    TextEncoding m_encoding = TextEncoding::System;
    QString m_lineBreak;
    QList<Section> m_sections;
    // Both by names in lower case: the first section of each name, and the first key of each
    // section and key name, in the file's order (a name may come back further down).
    QHash<QString, qsizetype> m_firstSection;
    QHash<QString, KeyPlace> m_keys;
    bool m_readable = true;
    QString m_readFailure;
    QString m_damage;
    QStringList m_refusals;
};

// Single accesses: each reads the file, performs one access and, for writes, replaces the file.
// A refused value throws TarselError with its refusal, and the file is left as it was.
QString IniReadString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &file);
void IniWriteString(const QString &section, const QString &key, const QString &value,
                    const QString &file);
int IniReadInteger(const QString &section, const QString &key, int defaultValue,
                   const QString &file);
void IniWriteInteger(const QString &section, const QString &key, int value, const QString &file);
bool IniReadBool(const QString &section, const QString &key, bool defaultValue,
                 const QString &file);
void IniWriteBool(const QString &section, const QString &key, bool value, const QString &file);

// Cuts the text at every separator; a part after the last separator is kept only when not empty.
QStringList SplitText(const QString &text, const QString &separator);
