#include "core/listfile.h"

#include "core/coretexts.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/nativepath.h"

namespace
{

TarselError CannotCreate(const QString &path, const QString &reason)
{
    return TarselError(CoreTexts::CannotCreateFile.arg(path, reason));
}

QStringList TextsOf(const QList<TextLine> &lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const TextLine &line : lines)
        texts.append(line.text);
    return texts;
}

void Replace(const QString &path, const QByteArray &data)
{
    FileReplacement file(path);
    if (!file.open() || !file.write(data) || !file.commit())
        throw CannotCreate(path, file.errorString());
}

} // namespace

UserListFiles UserListFileNames()
{
    return {ListFileName(QStringLiteral("dossiers_source@")),
            ListFileName(QStringLiteral("dossiers_cible@")),
            ListFileName(QStringLiteral("exclusions@"))};
}

ListFile ReadListFile(const QString &path)
{
    const std::optional<QByteArray> data = ReadTextFile(path);
    if (!data)
        return {};
    const ListEncoding encoding = DetectEncoding(*data);
    return {TextsOf(SplitTextLines(*data, encoding)), encoding};
}

void WriteListFile(const QString &path, const QStringList &lines, ListEncoding encoding)
{
    // A file that cannot be read (one over the size cap) has no line break style to keep, and
    // the list replaces it; the reason was told when the list was read. What is no plain file
    // is not replaced (see FileReplacement).
    QByteArray old;
    try {
        old = ReadTextFile(path).value_or(QByteArray());
    } catch (const TarselError &) {
    }
    const ListEncoding oldEncoding = DetectEncoding(old);
    const QList<TextLine> oldLines = SplitTextLines(old, oldEncoding);
    if (oldEncoding == encoding && TextsOf(oldLines) == lines) {
        Replace(path, old);
        return;
    }

    const QByteArray lineBreak =
        EncodeText(LineBreakStyle(oldLines), encoding).value_or(QByteArray());
    QByteArray data = ByteOrderMark(encoding);
    QStringList refusals;
    for (const QString &line : lines) {
        const bool breaks = line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'));
        const std::optional<QByteArray> bytes = breaks ? std::nullopt : EncodeText(line, encoding);
        if (bytes) {
            data += *bytes + lineBreak;
            continue;
        }
        refusals.append(CoreTexts::LineRefused.arg(
            line, path, breaks ? CoreTexts::LineBreakReason : CoreTexts::CannotHoldReason));
    }
    Replace(path, data);
    if (!refusals.isEmpty())
        throw TarselError(refusals.join(QLatin1Char('\n')));
}

namespace
{

// A path as the log spells it: as the system does (POSIX, bytes outside UTF-8 included), in
// UTF-8 on Windows.
QByteArray LogSpelling(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    const platform::NativeString native = PathToNative(path);
    return QByteArray(native.data(), qsizetype(native.size()));
#endif
}

} // namespace

void WriteLogFile(const QString &path, const SelectionRows &rows,
                  const QStringList &linksNotFollowed)
{
    FileReplacement file(path);
    bool ok = file.open();
    QByteArray buffer;
    const auto writeIfFull = [&] {
        if (buffer.size() >= 1 << 16) {
            ok = file.write(buffer);
            buffer.clear();
        }
    };
    for (int row = 0; row < rows.size() && ok; ++row) {
#ifdef Q_OS_WIN
        buffer += rows.path(row).toUtf8();
#else
        // The selected paths as the system spells them, bytes outside UTF-8 included.
        const platform::NativeStringView native = rows.nativePath(row);
        buffer.append(native.data(), qsizetype(native.size()));
#endif
        buffer += "\r\n";
        writeIfFull();
    }
    const QByteArray linkPrefix = CoreTexts::LinkNotFollowed.toUtf8();
    for (qsizetype link = 0; link < linksNotFollowed.size() && ok; ++link) {
        buffer += linkPrefix + LogSpelling(linksNotFollowed[link]) + "\r\n";
        writeIfFull();
    }
    if (!ok || !file.write(buffer) || !file.commit())
        throw CannotCreate(path, file.errorString());
}
