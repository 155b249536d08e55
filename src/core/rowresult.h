#pragma once

#include "core/coretexts.h"

#include <QString>

// What the transfer did with one selected row. A row starts not transferred; its French word,
// shown in the hidden list and the grid, is derived from its result.
enum class RowResult : quint8 { NotTransferred, Created, Replaced, Kept, Ignored, Failed };

// The row's word: empty for a row not transferred.
inline QString RowResultWord(RowResult result)
{
    switch (result) {
    case RowResult::Created:
        return CoreTexts::RowCreated;
    case RowResult::Replaced:
        return CoreTexts::RowReplaced;
    case RowResult::Kept:
        return CoreTexts::RowKept;
    case RowResult::Ignored:
        return CoreTexts::RowIgnored;
    case RowResult::Failed:
        return CoreTexts::RowFailed;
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
