#include "core/inifile.h"

#include "core/environment.h"
#include "core/error.h"

#include <QFile>

#include <limits>

namespace
{

constexpr qsizetype MaxValueLength = 2047;

QString ResolvedFile(const QString &file)
{
    return file.isEmpty() ? DefaultIniFileName() : file;
}

bool SameName(const QString &a, const QString &b)
{
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

enum class LineKind { Other, Section, Key };

struct IniLine {
    LineKind kind = LineKind::Other;
    QString name;
    QString value;
};

// A section header "[name]", a "key = value" line, or anything else (comments, blank lines),
// which is kept but never matched.
IniLine ParseLine(const QString &line)
{
    const QString text = line.trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        return {LineKind::Section, text.mid(1, close < 0 ? -1 : close - 1).trimmed(), QString()};
    }
    if (text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return {};
    qsizetype start = line.indexOf(QLatin1Char('=')) + 1;
    while (start < line.size() &&
           (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
        ++start;
    return {LineKind::Key, text.left(equals).trimmed(), line.mid(start)};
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
    const bool hex = text.size() > 2 && text.at(0) == QLatin1Char('0') &&
                     (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'));
    if (hex) {
        quint64 value = 0;
        for (const QChar c : QStringView(text).mid(2)) {
            const int digit = HexDigit(c.unicode());
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + quint64(digit);
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        return int(quint32(value));
    }
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

} // namespace

IniDocument::IniDocument(const QString &file) : m_file(ResolvedFile(file))
{
    QFile in(m_file);
    if (!in.exists())
        return;
    if (!in.open(QIODevice::ReadOnly)) {
        m_readable = false;
        return;
    }
    const QByteArray data = in.readAll();
    m_encoding = DetectEncoding(data);
    m_lines = SplitTextLines(data, m_encoding);
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    bool inSection = false;
    for (const TextLine &line : m_lines) {
        const IniLine parsed = ParseLine(line.text);
        if (parsed.kind == LineKind::Section)
            inSection = SameName(parsed.name, section);
        else if (inSection && parsed.kind == LineKind::Key && SameName(parsed.name, key))
            return parsed.value.left(MaxValueLength);
    }
    return std::nullopt;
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
    return readInteger(section, key, defaultValue ? 1 : 0, damaged) != 0;
}

void IniDocument::writeString(const QString &section, const QString &key, const QString &value)
{
    const auto refuse = [&](const QString &reason) {
        m_refusals.append(
            QStringLiteral("Valeur refusée pour %1/%2 : %3").arg(section, key, reason));
    };
    if (HasLineBreak(value)) {
        refuse(QStringLiteral("saut de ligne"));
        return;
    }
    if (HasLineBreak(section) || HasLineBreak(key) || section.contains(QLatin1Char(']')) ||
        key.contains(QLatin1Char('='))) {
        refuse(QStringLiteral("nom de section ou de clé invalide"));
        return;
    }

    qsizetype insertAt = -1;
    qsizetype keyAt = -1;
    QString name = key;
    bool inSection = false;
    bool inFirstSection = false;
    for (qsizetype i = 0; i < m_lines.size() && keyAt < 0; ++i) {
        const IniLine parsed = ParseLine(m_lines.at(i).text);
        if (parsed.kind == LineKind::Section) {
            inSection = SameName(parsed.name, section);
            inFirstSection = inSection && insertAt < 0;
            if (inFirstSection)
                insertAt = i + 1;
        } else if (inSection && parsed.kind == LineKind::Key && SameName(parsed.name, key)) {
            keyAt = i;
            name = parsed.name;
        } else if (inFirstSection && !m_lines.at(i).text.trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }

    const QString line = name + QLatin1Char('=') + value;
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    const std::optional<QByteArray> lineBytes = EncodeText(line, m_encoding);
    const std::optional<QByteArray> headerBytes = EncodeText(header, m_encoding);
    if (!lineBytes || (keyAt < 0 && insertAt < 0 && !headerBytes)) {
        refuse(QStringLiteral("caractère que le codage du fichier ne peut pas contenir"));
        return;
    }

    if (keyAt >= 0) {
        setLine(keyAt, line, *lineBytes);
    } else if (insertAt >= 0) {
        insertLine(insertAt, line, *lineBytes);
    } else {
        insertLine(m_lines.size(), header, *headerBytes);
        insertLine(m_lines.size(), line, *lineBytes);
    }
}

void IniDocument::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniDocument::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniDocument::setLine(qsizetype index, const QString &text, const QByteArray &bytes)
{
    m_lines[index].text = text;
    m_lines[index].raw = bytes;
}

void IniDocument::insertLine(qsizetype index, const QString &text, const QByteArray &bytes)
{
    const QString lineBreak = LineBreakStyle(m_lines);
    // The line before may be a last line without a break.
    if (index > 0 && m_lines.at(index - 1).lineBreak.isEmpty())
        m_lines[index - 1].lineBreak = lineBreak;
    m_lines.insert(index, TextLine{text, lineBreak, bytes});
}

void IniDocument::save()
{
    const TarselError refused(QStringLiteral("Impossible d'écrire dans %1").arg(m_file));
    if (!m_readable)
        throw refused;
    QByteArray data = ByteOrderMark(m_encoding);
    for (const TextLine &line : std::as_const(m_lines))
        data += line.raw + EncodeText(line.lineBreak, m_encoding).value_or(QByteArray());
    FileReplacement out(m_file);
    if (!out.open() || !out.write(data) || !out.commit())
        throw refused;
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
    if (separator.isEmpty())
        return text.isEmpty() ? QStringList() : QStringList{text};
    QStringList parts = text.split(separator);
    if (parts.constLast().isEmpty())
        parts.removeLast();
    return parts;
}
