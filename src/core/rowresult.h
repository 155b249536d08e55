#pragma once

#include <QString>

// What the transfer did with one selected row. A row starts not transferred; its French word,
// shown in the hidden list and the grid, is derived from its result.
enum class RowResult : quint8 { NotTransferred, Created, Replaced, Kept, Ignored, Failed };

// The result words shown for the rows.
namespace CopyWords
{
inline const QString Created = QStringLiteral("Créé");
inline const QString Replaced = QStringLiteral("Remplacé");
inline const QString Kept = QStringLiteral("Conservé");
inline const QString Ignored = QStringLiteral("Ignoré");
inline const QString Failed = QStringLiteral("Echec");
} // namespace CopyWords

// The row's word: empty for a row not transferred.
inline QString RowResultWord(RowResult result)
{
    switch (result) {
    case RowResult::Created:
        return CopyWords::Created;
    case RowResult::Replaced:
        return CopyWords::Replaced;
    case RowResult::Kept:
        return CopyWords::Kept;
    case RowResult::Ignored:
        return CopyWords::Ignored;
    case RowResult::Failed:
        return CopyWords::Failed;
    case RowResult::NotTransferred:
        break;
    }
    return QString();
}

// A file that the transfer put into the target (created or replaced it).
inline bool Transferred(RowResult result)
{
    return result == RowResult::Created || result == RowResult::Replaced;
}
