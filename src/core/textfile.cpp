/*
 * Reads, recognises, decodes, encodes, splits and rewrites settings and list files. ReadTextFile
 * reads up to MaxTextFileSize bytes and turns every failure except a missing file into
 * TarselError. DetectEncoding picks an encoding from the mark and the bytes, which DecodeText,
 * SplitTextLines and EncodeText then take. Outside Windows, Ansi goes through a Windows-1252 table
 * and System maps to UTF-8; on Windows both use the system code page. FileReplacement writes
 * through QSaveFile and keeps the reason of its first failure.
 */
#include "core/textfile.h"

#include "core/coretexts.h"
#include "core/error.h"
#include "core/nativepath.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace
{

const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QByteArray Utf16LEMark("\xFF\xFE");
const QByteArray Utf16BEMark("\xFE\xFF");

// Stateless converts each input on its own; with ConvertInitialBom a leading mark is converted as
// a character instead of being skipped, so callers handle marks themselves.
constexpr QStringConverter::Flags ExactFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// Windows-1252 from 0x80 to 0x9F; the five bytes the code page leaves undefined stand for the
// control characters of the same number, as Windows reads them, so every byte reads back and
// writes again as itself. Every other byte is the Latin-1 character of its number.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeWindows1252(QByteArrayView data)
{
    // One character per byte, so the text is as long as the data.
    QString text(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        // Only bytes 0x80 to 0x9F use the table, at index byte - 0x80; byte 0xE9, for one, stays
        // U+00E9.
        text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : byte);
    }
    return text;
}

std::optional<QByteArray> EncodeWindows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Below 0x80 and from 0xA0 to 0xFF a character is its own byte; any other character must
        // be in the table, whose index gives the byte.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        const auto *found = std::find(Windows1252High.begin(), Windows1252High.end(), u);
        // One character outside the table makes the whole text unencodable.
        if (found == Windows1252High.end())
            return std::nullopt;
        // A character found at index 5 becomes byte 0x85.
        bytes.append(char(0x80 + (found - Windows1252High.begin())));
    }
    return bytes;
}

QStringConverter::Encoding ConverterOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        return QStringConverter::Utf8;
    case TextEncoding::System:
    case TextEncoding::Ansi:
        break;
    }
#ifdef Q_OS_WIN
    // On Windows, System and Ansi both use the system's code page; elsewhere Ansi never reaches
    // here, because UsesWindows1252 handles it first in both callers.
    return QStringConverter::System;
#else
    return QStringConverter::Utf8;
#endif
}

bool UsesWindows1252(TextEncoding encoding)
{
#ifdef Q_OS_WIN
    Q_UNUSED(encoding);
    return false;
#else
    return encoding == TextEncoding::Ansi;
#endif
}

bool IsAscii(QByteArrayView data)
{
    // An empty buffer counts as ASCII, so an empty file is detected as System.
    return std::all_of(data.begin(), data.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(QByteArrayView data)
{
    QStringDecoder decoder(QStringConverter::Utf8, ExactFlags);
    // Decoding is what finds an invalid sequence.
    const QString text = decoder(data);
    return !decoder.hasError();
}

} // namespace

std::optional<QByteArray> ReadTextFile(const QString &path)
{
    QByteArray data;
    int error = 0;
    // The callback appends each chunk read; the size limit is enforced by the platform call, which
    // reports TooLarge.
    const platform::ReadStatus status = platform::ReadPlainFile(
        PathToNative(path), MaxTextFileSize,
        [&data](const char *bytes, std::size_t size) { data.append(bytes, qsizetype(size)); },
        error);
    QString reason;
    switch (status) {
    case platform::ReadStatus::Done:
        return data;
    case platform::ReadStatus::Missing:
        return std::nullopt;
    case platform::ReadStatus::NotPlainFile:
        reason = CoreTexts::NotPlainFile;
        break;
    case platform::ReadStatus::TooLarge:
        // The limit is shown in MiB: 64 for 64 << 20.
        reason = CoreTexts::FileTooLarge.arg(MaxTextFileSize >> 20);
        break;
    case platform::ReadStatus::Failed:
        reason = ErrorReason(error) + QLatin1Char('.');
        break;
    }
    // Every status but Done and Missing reaches this throw, with the reason chosen above.
    throw TarselError(CoreTexts::CannotOpenFile.arg(path, reason));
}

TextEncoding DetectEncoding(QByteArrayView data)
{
    // Marks are tested before the content, and only the UTF-8 mark and the two UTF-16 marks are
    // recognised.
    if (data.startsWith(Utf8Mark))
        return TextEncoding::Utf8Bom;
    if (data.startsWith(Utf16LEMark))
        return TextEncoding::Utf16LE;
    if (data.startsWith(Utf16BEMark))
        return TextEncoding::Utf16BE;
    // A file of ASCII bytes alone is System, so it is written back in the encoding of a new file.
    if (IsAscii(data))
        return TextEncoding::System;
    return IsUtf8(data) ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

QByteArray ByteOrderMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return Utf8Mark;
    case TextEncoding::Utf16LE:
        return Utf16LEMark;
    case TextEncoding::Utf16BE:
        return Utf16BEMark;
    case TextEncoding::System:
    case TextEncoding::Utf8:
    case TextEncoding::Ansi:
        break;
    }
    return QByteArray();
}

QString DecodeText(QByteArrayView data, TextEncoding encoding)
{
    if (UsesWindows1252(encoding))
        return DecodeWindows1252(data);
    // A mark still in data is not skipped here; it decodes as U+FEFF.
    QStringDecoder decoder(ConverterOf(encoding), ExactFlags);
    return decoder(data);
}

std::optional<QByteArray> EncodeText(const QString &text, TextEncoding encoding)
{
    if (UsesWindows1252(encoding))
        return EncodeWindows1252(text);
    QStringEncoder encoder(ConverterOf(encoding), ExactFlags);
    const QByteArray bytes = encoder(text);
    // Converters put substitutes in place of what they cannot hold; reading the bytes back shows
    // it, whether or not the converter reports it.
    if (encoder.hasError() || DecodeText(bytes, encoding) != text)
        return std::nullopt;
    return bytes;
}

QList<TextLine> SplitTextLines(QByteArrayView data, TextEncoding encoding)
{
    // Line breaks are searched one code unit at a time: one byte, or two bytes in UTF-16.
    const qsizetype unit =
        encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE ? 2 : 1;
    // The offset of the low byte inside a two-byte unit: 0 in LE, 1 in BE.
    const qsizetype low = encoding == TextEncoding::Utf16BE ? 1 : 0;
    const auto unitAt = [&](qsizetype i) -> char {
        if (unit == 1)
            return data[i];
        // A UTF-16 unit counts as its low byte only when its high byte is zero: LE bytes 0x0A 0x00
        // give '\n', while 0x0A 0x0D give '\0' and are no break.
        return data[i + 1 - low] == 0 ? data[i + low] : '\0';
    };

    QList<TextLine> lines;
    // A trailing odd byte of UTF-16 is never scanned, but it still ends up in the last line's raw
    // bytes.
    const qsizetype end = data.size() - data.size() % unit;
    const QByteArray mark = ByteOrderMark(encoding);
    // The mark is skipped only when the data begins with it; an empty mark matches with size 0.
    qsizetype start = data.startsWith(mark) ? mark.size() : 0;
    qsizetype i = start;
    while (i < end) {
        const char c = unitAt(i);
        if (c != '\r' && c != '\n') {
            i += unit;
            continue;
        }
        TextLine line;
        line.raw = data.sliced(start, i - start).toByteArray();
        line.text = DecodeText(line.raw, encoding);
        // Carriage return then line feed is one terminator, and a lone one of either is one too:
        // "a\r\r\nb" gives "a" with "\r", "" with "\r\n", then "b" without a terminator.
        const bool crlf = c == '\r' && i + unit < end && unitAt(i + unit) == '\n';
        line.lineBreak = crlf ? QStringLiteral("\r\n") : QString(QLatin1Char(c));
        lines.append(line);
        i += crlf ? 2 * unit : unit;
        start = i;
    }
    // Bytes after the last terminator form a last line without one; data ending in a terminator
    // adds nothing.
    if (start < data.size()) {
        TextLine line;
        line.raw = data.sliced(start).toByteArray();
        line.text = DecodeText(line.raw, encoding);
        lines.append(line);
    }
    return lines;
}

QString LineBreakStyle(const QList<TextLine> &lines)
{
    for (const TextLine &line : lines) {
        if (!line.lineBreak.isEmpty())
            return line.lineBreak;
    }
    return QStringLiteral("\r\n");
}

FileReplacement::FileReplacement(const QString &path) : m_file(path) {}

bool FileReplacement::open()
{
    // What the name leads to would be replaced: a named pipe, a device or a folder never is.
    const QFileInfo existing(m_file.fileName());
    // A missing file passes; only something that exists and is not a plain file is refused.
    if (existing.exists() && !existing.isFile()) {
        m_error = CoreTexts::NotPlainFile;
        return false;
    }
    // Unbuffered, so that every write reaches the system and its failure shows at once.
    return m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || fail();
}

bool FileReplacement::write(QByteArrayView data)
{
    // A short write is no failure yet: the next one tells why the rest does not fit.
    while (!data.isEmpty()) {
        const qint64 written = m_file.write(data.data(), data.size());
        // Zero bytes written also counts as failure, so the loop cannot spin.
        if (written <= 0)
            return fail();
        // Only the unwritten rest is tried again.
        data = data.sliced(written);
    }
    return true;
}

bool FileReplacement::commit()
{
    // On a failed commit, fail records the reason.
    return m_file.commit() || fail();
}

bool FileReplacement::fail()
{
    // Only the first reason is kept; later failures leave it as it is.
    if (m_error.isEmpty())
        m_error = FileErrorReason(m_file.errorString());
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}
