#pragma once

#include "core/platform/platform.h"
#include "core/rowresult.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <limits>
#include <memory>
#include <vector>

// The selected files, one row each in walk order: the hidden lists ListBox1 (the file's path)
// and ListBox2 (its date text, then its result word), and the grid's value of the row, which the
// copy's first pass may mark apart from the list.
//
// A row keeps its path once, as the system spells it, in blocks shared by many rows, the file's
// last-write time as the walk read it, and its two texts as numbers in a table of the distinct
// texts: a row costs its path's bytes and about thirty bytes more. Rows never move once added, so a
// million rows never need twice their memory.
//
// Paths may be read from another thread while the interface thread changes the rows' texts; rows
// are neither added nor cleared meanwhile.
class SelectionRows
{
public:
    SelectionRows();
    ~SelectionRows();
    SelectionRows(SelectionRows &&) = default;
    SelectionRows &operator=(SelectionRows &&) = default;

    // A row whose file's last-write time was not read.
    static constexpr qint64 UnknownTime = std::numeric_limits<qint64>::min();

    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    void clear();
    // The list text and the grid text both start as text.
    void append(const QString &path, const QString &text, qint64 lastWriteUtcMsecs = UnknownTime);

    QString path(int row) const;
    platform::NativeStringView nativePath(int row) const;
    // The file's last-write time when the walk read it (UTC milliseconds), or UnknownTime.
    qint64 lastWriteUtcMsecs(int row) const { return m_rows[std::size_t(row)].lastWrite; }
    // ListBox2's line: the row's date text, then the word of its result.
    QString text(int row) const;
    RowResult result(int row) const;
    void setResult(int row, RowResult result);
    QString gridText(int row) const;
    void setGridText(int row, const QString &text);

private:
    struct Row {
        const platform::NativeChar *path;
        qint64 lastWrite;
        quint32 length;
        quint32 text;
        quint32 gridText;
        RowResult result;
    };

    quint32 textNumber(const QString &text);
    const platform::NativeChar *store(const platform::NativeString &path);

    std::deque<Row> m_rows;
    std::vector<std::unique_ptr<platform::NativeChar[]>> m_blocks;
    std::size_t m_blockUsed = 0;
    std::size_t m_blockSize = 0;
    QStringList m_texts;
    QHash<QString, quint32> m_numbers;
    // The last two texts asked for: rows that follow each other mostly share their date text,
    // and the copy gives each row an empty word and then its result.
    quint32 m_lastText = 0;
    quint32 m_textBefore = 0;
};
