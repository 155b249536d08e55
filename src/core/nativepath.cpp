/*
 * On POSIX, PathFromNative decodes a path's bytes one UTF-8 sequence at a time, using
 * SequenceLength to check each sequence and DecodeSequence to decode it. PathToNative turns the
 * units back into bytes: IsEscape recognises a carried byte and AppendUtf8 encodes everything
 * else. Because SequenceLength rejects encoded surrogates, decoding never produces a unit in the
 * escape range, so an escape always stands for a raw byte. On Windows both directions copy UTF-16
 * units unchanged.
 */
#include "core/nativepath.h"

#include <cstdint>
#include <cstring>

#ifndef Q_OS_WIN

namespace
{

constexpr char16_t EscapeBase = 0xDC00; // a byte b outside UTF-8 is the unit EscapeBase + b

bool IsEscape(char16_t unit)
{
    // Only bytes 0x80 to 0xFF are ever escaped, since a byte below 0x80 always decodes as itself;
    // units U+DC00 to U+DC7F are therefore ordinary unpaired surrogates.
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of bytes (Unicode's table of
// well-formed byte sequences: no overlong forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t SequenceLength(const unsigned char *bytes, std::size_t available)
{
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    // Only the second byte gets narrowed bounds. After E0 it must be A0..BF, which rejects
    // overlong forms below U+0800. After ED the limit is 9F, which excludes the surrogates. After
    // F0 it must be at least 90, and after F4 at most 8F, which keeps the result under U+110000.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length is compared with available before any later byte is read, so a sequence cut off
    // at the end of the path yields 0 and its lead byte is escaped.
    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(bytes[i]))
            return 0;
    }
    return length;
}

char32_t DecodeSequence(const unsigned char *bytes, std::size_t length)
{
    // The mask 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = bytes[0] & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (bytes[i] & 0x3F);
    return code;
}

void AppendUtf8(platform::NativeString &out, char32_t code)
{
    // Code points from U+10000 up come only from a surrogate pair and take four bytes.
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

#endif

#ifdef Q_OS_WIN

QString PathFromNative(platform::NativeStringView path)
{
    // On Windows wchar_t holds the same 16-bit units as QChar, so the data is copied unit for
    // unit.
    return QString(reinterpret_cast<const QChar *>(path.data()), qsizetype(path.size()));
}

platform::NativeString PathToNative(const QString &path)
{
    return platform::NativeString(reinterpret_cast<const wchar_t *>(path.utf16()),
                                  std::size_t(path.size()));
}

#else

QString PathFromNative(platform::NativeStringView path)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(path.data());
    const std::size_t size = path.size();
    // Eight bytes at a time while none has its high bit set.
    std::size_t ascii = 0;
    // memcpy loads eight bytes without an alignment requirement. The loop stops at the first word
    // that has a high bit set, and the loop below finishes that word and the tail one byte at a
    // time.
    for (std::uint64_t word = 0; ascii + sizeof word <= size; ascii += sizeof word) {
        std::memcpy(&word, bytes + ascii, sizeof word);
        if ((word & 0x8080808080808080u) != 0)
            break;
    }
    while (ascii < size && bytes[ascii] < 0x80)
        ++ascii;
    // An all-ASCII path has bytes that equal its units, so Latin-1 gives the same text.
    if (ascii == size)
        return QString::fromLatin1(path.data(), qsizetype(size));

    QString text;
    // Each byte yields at most one unit (a four-byte sequence gives two), so size units are always
    // enough.
    text.reserve(qsizetype(size));
    text.append(QLatin1StringView(path.data(), qsizetype(ascii)));
    for (std::size_t i = ascii; i < size;) {
        if (bytes[i] < 0x80) {
            text.append(QChar(char16_t(bytes[i])));
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(bytes + i, size - i);
        // A byte that starts no well-formed sequence is escaped on its own, and decoding resumes
        // at the next byte, so a valid sequence right after it still decodes.
        if (length == 0) {
            text.append(QChar(char16_t(EscapeBase + bytes[i])));
            ++i;
            continue;
        }
        const char32_t code = DecodeSequence(bytes + i, length);
        if (QChar::requiresSurrogates(code)) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return text;
}

// A unit that no decoding gives (an unpaired surrogate outside the escapes) has no byte of its
// own: it is written as U+FFFD.
platform::NativeString PathToNative(const QString &path)
{
    const auto *units = reinterpret_cast<const char16_t *>(path.constData());
    const qsizetype size = path.size();
    // Most paths are ASCII through and through: their units are their bytes.
    platform::NativeString bytes(std::size_t(size), '\0');
    qsizetype ascii = 0;
    for (; ascii < size && units[ascii] < 0x80; ++ascii)
        bytes[std::size_t(ascii)] = char(units[ascii]);
    if (ascii == size)
        return bytes;
    bytes.resize(std::size_t(ascii));
    bytes.reserve(std::size_t(size) + 8);
    for (qsizetype i = ascii; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            bytes.push_back(char(unit));
        } else if (IsEscape(unit)) {
            bytes.push_back(char(unit - EscapeBase));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && path[i + 1].isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

#endif

QString DisplayPath(const QString &path)
{
    QString shown = path;
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = path[i];
        if (!unit.isSurrogate())
            continue;
        // A valid pair skips both of its units. Any other surrogate, escapes included, is
        // replaced, and the first write to shown detaches it from path.
        if (unit.isHighSurrogate() && i + 1 < size && path[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}
