/*
 * Stores selected files compactly: append converts the path to the system's spelling, copies it
 * into large shared character blocks, and turns each text into a number in a table of distinct
 * texts, so a row holds a pointer, a length, a time and two text numbers. clear resets the table
 * so that number 0 is the empty text. textNumber tests the last two numbers asked for before
 * searching the hash. setResult and setGridText change only a row's numbers, and stored paths
 * never move; the accessors index rows directly, so row must be in range.
 */
#include "core/selectionrows.h"

#include "core/nativepath.h"

#include <algorithm>

namespace
{
// Characters of paths per block: a path longer than a block gets a block of its own.
constexpr std::size_t BlockCharacters = 256 * 1024;
} // namespace

SelectionRows::SelectionRows()
{
    clear();
}

SelectionRows::~SelectionRows() = default;

void SelectionRows::clear()
{
    // Swapping with an empty deque releases its storage, which clear() alone need not do.
    std::deque<Row>().swap(m_rows);
    m_blocks.clear();
    m_blockUsed = 0;
    m_blockSize = 0;
    // Text number 0 is the empty text, and both recent numbers point to it, so an empty text is
    // found without the hash.
    m_texts = {QString()};
    m_numbers = {{QString(), 0}};
    m_lastText = 0;
    m_textBefore = 0;
}

void SelectionRows::append(const QString &path, const QString &text, qint64 lastWriteUtcMsecs)
{
    const platform::NativeString native = PathToNative(path);
    const quint32 number = textNumber(text);
    m_rows.push_back({store(native), lastWriteUtcMsecs, quint32(native.size()), number, number,
                      RowResult::NotTransferred});
}

const platform::NativeChar *SelectionRows::store(const platform::NativeString &path)
{
    // An empty path stores nothing; nativePath then gives a null pointer with length 0.
    if (path.empty())
        return nullptr;
    // A new block opens when the rest of the current one is too small, and the old block's unused
    // tail stays empty; at the start both sizes are 0, so the first non-empty path opens one.
    // Example: 100 characters left and a 300-character path start a block of 256 K characters,
    // while a 300 K-character path gets a block of exactly its size.
    if (m_blockSize - m_blockUsed < path.size()) {
        m_blockSize = std::max(BlockCharacters, path.size());
        m_blocks.push_back(std::make_unique<platform::NativeChar[]>(m_blockSize));
        m_blockUsed = 0;
    }
    platform::NativeChar *start = m_blocks.back().get() + m_blockUsed;
    std::copy(path.begin(), path.end(), start);
    m_blockUsed += path.size();
    return start;
}

quint32 SelectionRows::textNumber(const QString &text)
{
    if (m_texts[m_lastText] == text)
        return m_lastText;
    // On a miss at this second test, the number tested first becomes the one before, and the
    // number found below takes the current place.
    std::swap(m_lastText, m_textBefore);
    if (m_texts[m_lastText] == text)
        return m_lastText;
    auto found = m_numbers.constFind(text);
    if (found == m_numbers.constEnd()) {
        // A new text gets the next number, its index in m_texts.
        found = m_numbers.insert(text, quint32(m_texts.size()));
        m_texts.append(text);
    }
    m_lastText = *found;
    return m_lastText;
}

platform::NativeStringView SelectionRows::nativePath(int row) const
{
    const Row &r = m_rows[std::size_t(row)];
    return {r.path, r.length};
}

QString SelectionRows::path(int row) const
{
    return PathFromNative(nativePath(row));
}

QString SelectionRows::text(int row) const
{
    return m_texts[m_rows[std::size_t(row)].text];
}

RowResult SelectionRows::result(int row) const
{
    return m_rows[std::size_t(row)].result;
}

void SelectionRows::setResult(int row, RowResult result)
{
    Row &r = m_rows[std::size_t(row)];
    r.result = result;
    // The list text becomes the result word, looked up or added like any other text; the row's
    // earlier text stays in the table.
    r.text = textNumber(RowResultWord(result));
}

QString SelectionRows::gridText(int row) const
{
    return m_texts[m_rows[std::size_t(row)].gridText];
}

void SelectionRows::setGridText(int row, const QString &text)
{
    m_rows[std::size_t(row)].gridText = textNumber(text);
}
