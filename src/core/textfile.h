#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

// Settings and list files are read only up to this size (64 MiB).
inline constexpr qint64 MaxTextFileSize = qint64(64) << 20;

// The bytes of a settings or list file; nothing when there is no file at the path. A file that
// cannot be read throws TarselError("Impossible d'ouvrir le fichier \"<path>\". <reason>"), and
// so does one that is not a plain file (a named pipe, a device, a folder) or is larger than
// MaxTextFileSize: that is told at once, without waiting for a writer or reading the file whole.
std::optional<QByteArray> ReadTextFile(const QString &path);

// The encodings settings and list files come in. A file is written back in the encoding it was
// read in; System is the encoding of a new file (UTF-8 without a mark on Linux, the ANSI code
// page on Windows). Ansi is the ANSI code page: Windows-1252 on Linux, the system's on Windows.
enum class TextEncoding { System, Utf8, Utf8Bom, Utf16LE, Utf16BE, Ansi };

// The encoding of a file's bytes: its byte-order mark (UTF-8, UTF-16 LE or BE); without one,
// System when every byte is ASCII, UTF-8 when the bytes are valid UTF-8, else Ansi.
TextEncoding DetectEncoding(QByteArrayView data);

// The byte-order mark a file in this encoding begins with (empty for none).
QByteArray ByteOrderMark(TextEncoding encoding);

// The text of bytes in this encoding, its mark already skipped.
QString DecodeText(QByteArrayView data, TextEncoding encoding);

// The bytes of the text in this encoding; nothing when the encoding cannot hold the text, so
// that it is refused rather than written with substitutes.
std::optional<QByteArray> EncodeText(const QString &text, TextEncoding encoding);

// One line of a text file: its text, and its terminator ("\r\n", "\n", "\r", or empty for a last
// line without one). raw holds the line's own bytes, terminator excluded, as they were read.
struct TextLine {
    QString text;
    QString lineBreak;
    QByteArray raw;
};

// The lines of a file's bytes, after its byte-order mark; a final terminator adds no line.
QList<TextLine> SplitTextLines(QByteArrayView data, TextEncoding encoding);

// The terminator of the first line that has one, or "\r\n" when none has.
QString LineBreakStyle(const QList<TextLine> &lines);

// A file replaced by new content: the content goes to a temporary file beside it, which takes
// the file's place only once every byte is written and flushed to disk. Until then, and for
// good when anything fails, the old file stays whole; a failed or abandoned replacement removes
// its temporary file. A name that leads to something other than a plain file (a named pipe, a
// device, a folder) is refused: that is never replaced.
class FileReplacement
{
public:
    explicit FileReplacement(const QString &path);

    bool open();
    // Writes all of the data, or fails.
    bool write(QByteArrayView data);
    bool commit();
    // Why the first failure happened (FileErrorReason).
    QString errorString() const { return m_error; }

private:
    bool fail();

    QSaveFile m_file;
    QString m_error;
};
