/*
 * Holds an INI file in memory as its lines grouped into sections, so that a write changes or adds
 * only its own line. Everything else, including comments, blank lines, encoding and line breaks,
 * goes back as it was read. The constructor reads and decodes the file and passes each line to
 * addLine(). addLine() fills two lookups: the first section of each lower-cased name, and, for
 * each lower-cased section and key pair, the place of its first occurrence. Reads go through
 * value(); writeString() edits or inserts lines and collects refusals, which save() reports after
 * writing. The Ini* functions make a document per call and, for writes, save it.
 */
#include "core/inifile.h"

#include "core/coretexts.h"
#include "core/environment.h"
#include "core/error.h"

#include <limits>

namespace
{

// Reads return at most this many characters of a value: a longer value is cut, not refused.
constexpr qsizetype MaxValueLength = 2047;

QString ResolvedFile(const QString &file)
{
    // An empty name means the program's default settings file.
    return file.isEmpty() ? DefaultIniFileName() : file;
}

// Sections and keys are found by their names in lower case; a line break, which no name in a
// file can hold, keeps the two apart.
QString KeyIndex(const QString &section, const QString &key)
{
    // Example: section "Main", key "Width" gives "main\nwidth".
    return AsciiLower(section) + QLatin1Char('\n') + AsciiLower(key);
}

bool IsBlank(const QString &line)
{
    return QStringView(line).trimmed().isEmpty();
}

enum class LineKind { Other, Section, Key };

struct IniLine {
    LineKind kind = LineKind::Other;
    QString name;
    qsizetype valueStart = 0; // in the line, for a key
};

// A section header "[name]", a "key = value" line, or anything else (comments, blank lines),
// which is kept but never matched.
IniLine ParseLine(const QString &line)
{
    // Lines are recognised after trimming, so a header or key may be indented.
    const QStringView text = QStringView(line).trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // A header without ']' takes the rest of the line as its name; "[ Main ] x" gives "Main".
        return {LineKind::Section, text.mid(1, close < 0 ? -1 : close - 1).trimmed().toString(), 0};
    }
    if (text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // A line starting with '=' has no name and is not a key.
    if (equals <= 0)
        return {};
    // valueStart is counted in the untrimmed line, because value() cuts from the stored line;
    // spaces and tabs after '=' are skipped, trailing ones kept. Example: "  a =  5" gives 7.
    qsizetype start = line.indexOf(QLatin1Char('=')) + 1;
    while (start < line.size() &&
           (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
        ++start;
    return {LineKind::Key, text.left(equals).trimmed().toString(), start};
}

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A decimal whole number, or a hexadecimal one after "0x" (up to 32 bits, read as the signed
// value of those bits); nothing for any other text.
std::optional<int> ParseInteger(const QString &text)
{
    // The size must exceed 2, so "0x" alone takes the decimal path and is refused there.
    const bool hex = text.size() > 2 && text.at(0) == QLatin1Char('0') &&
                     (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'));
    if (hex) {
        quint64 value = 0;
        for (const QChar c : QStringView(text).mid(2)) {
            const int digit = HexDigit(c.unicode());
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + quint64(digit);
            // Checked after each digit so the quint64 cannot overflow; leading zeros are allowed,
            // so "0x000000001" reads as 1.
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        // Bit 31 set gives a negative int: "0xFFFFFFFF" reads as -1.
        return int(quint32(value));
    }
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        i = 1;
    // A lone sign, or empty text, is not a number.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // One past INT_MAX is let through so "-2147483648" can be read; "2147483648" is then
        // refused by the check after negation.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

} // namespace

IniDocument::IniDocument(const QString &file)
    : m_file(ResolvedFile(file)), m_lineBreak(LineBreakStyle({})), m_sections(1)
{
    std::optional<QByteArray> data;
    try {
        data = ReadTextFile(m_file);
    } catch (const TarselError &e) {
        // A file that cannot be read is marked so that save() refuses to overwrite it; reads then
        // give their defaults.
        m_readable = false;
        m_readFailure = e.message();
        m_damage = m_readFailure + CoreTexts::DefaultsTaken;
        return;
    }
    if (!data)
        return;
    m_encoding = DetectEncoding(*data);
    QList<TextLine> lines = SplitTextLines(*data, m_encoding);
    // The whole file's bytes are freed early; each line keeps its own raw bytes.
    data.reset();
    m_lineBreak = LineBreakStyle(lines);
    m_keys.reserve(lines.size());
    for (TextLine &line : lines)
        addLine(std::move(line));
}

void IniDocument::addLine(TextLine line)
{
    const IniLine parsed = ParseLine(line.text);
    if (parsed.kind == LineKind::Section) {
        const QString name = AsciiLower(parsed.name);
        // Repeated headers stay separate sections; new keys go to the first of them.
        if (!m_firstSection.contains(name))
            m_firstSection.insert(name, m_sections.size());
        m_sections.append(Section{name, {}, 0});
    }
    const qsizetype sectionIndex = m_sections.size() - 1;
    Section &section = m_sections.last();
    const qsizetype index = section.lines.size();
    // Keys before the first header belong to no section.
    if (parsed.kind == LineKind::Key && sectionIndex > 0) {
        // A place in the first section is a key not found before: the first one is kept.
        KeyPlace &place = m_keys[KeyIndex(section.name, parsed.name)];
        // A default-made place has section 0, which is never stored here, so a later duplicate key
        // is ignored and reads see the first.
        if (place.section == 0)
            place = KeyPlace{sectionIndex, index, parsed.valueStart};
    }
    if (!IsBlank(line.text))
        section.end = index + 1;
    section.lines.append(std::move(line));
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const auto found = m_keys.constFind(KeyIndex(section, key));
    if (found == m_keys.cend())
        return std::nullopt;
    // Example: the line "w = 10" with valueStart 4 gives "10".
    return m_sections.at(found->section)
        .lines.at(found->line)
        .text.mid(found->valueStart, MaxValueLength);
}

QString IniDocument::readString(const QString &section, const QString &key,
                                const QString &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

int IniDocument::readInteger(const QString &section, const QString &key, int defaultValue,
                             bool *damaged) const
{
    const std::optional<QString> text = value(section, key);
    const std::optional<int> number = text ? ParseInteger(text->trimmed()) : std::nullopt;
    if (damaged)
        *damaged = text && !number;
    return number.value_or(defaultValue);
}

bool IniDocument::readBool(const QString &section, const QString &key, bool defaultValue,
                           bool *damaged) const
{
    // Any non-zero integer is true; a value that is not a number falls back to the default.
    return readInteger(section, key, defaultValue ? 1 : 0, damaged) != 0;
}

void IniDocument::writeString(const QString &section, const QString &key, const QString &value)
{
    const auto refuse = [&](const QString &reason) {
        m_refusals.append(CoreTexts::ValueRefused.arg(section, key, reason));
    };
    const QString cannotHold = CoreTexts::CannotHoldReason;
    // Refusals are collected instead of thrown, so several writes can be made and save() reports
    // them after writing the accepted ones.
    if (HasLineBreak(value)) {
        refuse(CoreTexts::LineBreakReason);
        return;
    }
    // A ']' in a section or '=' in a key would be read back as a different name.
    if (HasLineBreak(section) || HasLineBreak(key) || section.contains(QLatin1Char(']')) ||
        key.contains(QLatin1Char('='))) {
        refuse(CoreTexts::InvalidName);
        return;
    }

    // A key already there keeps its name as the file spells it, and its place.
    const QString index = KeyIndex(section, key);
    const auto found = m_keys.find(index);
    if (found != m_keys.end()) {
        TextLine &line = m_sections[found->section].lines[found->line];
        // The name keeps the file's spelling and case; spaces around '=' are dropped.
        const QString name =
            QStringView(line.text).left(line.text.indexOf(QLatin1Char('='))).trimmed().toString();
        const QString text = name + QLatin1Char('=') + value;
        const std::optional<QByteArray> bytes = EncodeText(text, m_encoding);
        if (!bytes) {
            refuse(cannotHold);
            return;
        }
        // Text and raw bytes change only after encoding succeeded, so a refusal leaves the line as
        // it was.
        line.text = text;
        line.raw = *bytes;
        // The rewritten line has no spaces after '=', so its value starts just after the name.
        found->valueStart = name.size() + 1;
        return;
    }

    const QString text = key + QLatin1Char('=') + value;
    const std::optional<QByteArray> bytes = EncodeText(text, m_encoding);
    if (!bytes) {
        refuse(cannotHold);
        return;
    }
    // A new key goes to the first section of its name, after its last line that is not blank.
    const QString sectionName = AsciiLower(section);
    const auto first = m_firstSection.constFind(sectionName);
    if (first != m_firstSection.cend()) {
        Section &target = m_sections[*first];
        // Example: a section of header, key and blank line has end 2; the new line goes in at 2,
        // before the blank.
        const qsizetype at = target.end;
        insertLine(target, at, TextLine{text, m_lineBreak, *bytes});
        target.end = at + 1;
        // Only blank lines follow end, so no key of this section moves and no other place needs
        // updating.
        m_keys.insert(index, KeyPlace{*first, at, key.size() + 1});
        return;
    }
    // Or else to a new section at the end.
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    const std::optional<QByteArray> headerBytes = EncodeText(header, m_encoding);
    if (!headerBytes) {
        refuse(cannotHold);
        return;
    }
    // The file's last line may have no line break yet. Every section but the first has its
    // header, so only an empty file has no last line.
    QList<TextLine> &lastLines = m_sections.last().lines;
    // Without a line break there, the new header would be joined to the file's last line.
    if (!lastLines.isEmpty() && lastLines.constLast().lineBreak.isEmpty())
        lastLines.last().lineBreak = m_lineBreak;
    m_firstSection.insert(sectionName, m_sections.size());
    m_sections.append(
        Section{sectionName,
                {TextLine{header, m_lineBreak, *headerBytes}, TextLine{text, m_lineBreak, *bytes}},
                2});
    m_keys.insert(index, KeyPlace{m_sections.size() - 1, 1, key.size() + 1});
}

void IniDocument::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniDocument::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniDocument::insertLine(Section &section, qsizetype index, const TextLine &line)
{
    // The line before may be the file's last line, without a line break.
    TextLine &before = section.lines[index - 1];
    // A named section's end counts its header, so index is at least 1 and the line before exists.
    if (before.lineBreak.isEmpty())
        before.lineBreak = m_lineBreak;
    section.lines.insert(index, line);
}

void IniDocument::save()
{
    const QString cannotWrite = CoreTexts::CannotWrite.arg(m_file);
    // Writing over a file that could not be read would lose its content.
    if (!m_readable)
        throw TarselError(cannotWrite);
    const auto encoded = [this](const QString &text) {
        // A line break that the encoding cannot hold gives empty bytes.
        return EncodeText(text, m_encoding).value_or(QByteArray());
    };
    const QByteArray crlf = encoded(QStringLiteral("\r\n"));
    const QByteArray lf = encoded(QStringLiteral("\n"));
    const QByteArray cr = encoded(QStringLiteral("\r"));
    const bool utf16 = m_encoding == TextEncoding::Utf16LE || m_encoding == TextEncoding::Utf16BE;
    // The byte order mark of the detected encoding, if any, comes first.
    QByteArray data = ByteOrderMark(m_encoding);
    for (const Section &section : std::as_const(m_sections)) {
        for (const TextLine &line : section.lines) {
            // A UTF-16 file of an odd number of bytes ends in half a character: what came after
            // it would be read one byte off.
            if (utf16 && data.size() % 2 != 0)
                throw TarselError(cannotWrite + CoreTexts::HalfUtf16Character);
            // raw holds the bytes as read or as encoded when written, so untouched lines go back
            // byte for byte.
            data += line.raw;
            if (line.lineBreak == QLatin1String("\r\n"))
                data += crlf;
            else if (line.lineBreak == QLatin1String("\n"))
                data += lf;
            else if (line.lineBreak == QLatin1String("\r"))
                data += cr;
        }
    }
    FileReplacement out(m_file);
    // A failure to open, write or commit throws the same message.
    if (!out.open() || !out.write(data) || !out.commit())
        throw TarselError(cannotWrite);
    // Refusals are thrown only after a successful save, so the accepted values are kept.
    if (!m_refusals.isEmpty())
        throw TarselError(m_refusals.join(QLatin1Char('\n')));
}

QString IniReadString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &file)
{
    return IniDocument(file).readString(section, key, defaultValue);
}

void IniWriteString(const QString &section, const QString &key, const QString &value,
                    const QString &file)
{
    IniDocument ini(file);
    ini.writeString(section, key, value);
    // With a single write, its refusal is the only one, and it stops the save.
    if (!ini.refusals().isEmpty())
        throw TarselError(ini.refusals().constFirst());
    ini.save();
}

int IniReadInteger(const QString &section, const QString &key, int defaultValue,
                   const QString &file)
{
    return IniDocument(file).readInteger(section, key, defaultValue);
}

void IniWriteInteger(const QString &section, const QString &key, int value, const QString &file)
{
    IniWriteString(section, key, QString::number(value), file);
}

bool IniReadBool(const QString &section, const QString &key, bool defaultValue, const QString &file)
{
    return IniDocument(file).readBool(section, key, defaultValue);
}

void IniWriteBool(const QString &section, const QString &key, bool value, const QString &file)
{
    IniWriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), file);
}

QStringList SplitText(const QString &text, const QString &separator)
{
    // An empty separator gives the whole text as one part, or no part for empty text.
    if (separator.isEmpty())
        return text.isEmpty() ? QStringList() : QStringList{text};
    QStringList parts = text.split(separator);
    // One trailing separator leaves no empty last part: "a;b;" gives "a" and "b", and "" gives an
    // empty list.
    if (parts.constLast().isEmpty())
        parts.removeLast();
    return parts;
}
