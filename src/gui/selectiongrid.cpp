/*
 * Shows the selected files as a two-column table over SelectionRows. Only a window of those rows
 * is shown: the rows from m_first on, and of them only the first m_shown reach the views. Rows are
 * appended silently and announced in batches by flush. Edits to any appended row go into the rows
 * at once but are signalled only for rows the views already know.
 */
#include "gui/selectiongrid.h"

#include "core/error.h"
#include "core/nativepath.h"
#include "gui/mainwindow_texts.h"

namespace
{

void CheckIndex(int row, int count)
{
    if (row < 0 || row >= count)
        throw TarselError(MainWindowTexts::ListIndexOutOfBounds.arg(row));
}

} // namespace

SelectionGridModel::SelectionGridModel(QObject *parent) : QAbstractTableModel(parent) {}

int SelectionGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int SelectionGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SelectionGridModel::data(const QModelIndex &index, int role) const
{
    // The view cuts a long path at its left, so that its end, the file's own name, stays; the
    // tooltip shows the whole path.
    const bool shown = role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == 0);
    if (!shown || !index.isValid() || index.row() >= m_shown || index.column() > 1)
        return {};
    // Turns a grid row into a lists' row: after clear() moved m_first to 10, grid row 0 is lists'
    // row 10.
    const int row = m_first + index.row();
    return index.column() == 0 ? DisplayPath(m_rows.path(row)) : m_rows.gridText(row);
}

QVariant SelectionGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("Fichier") : QStringLiteral("Date");
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SelectionGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void SelectionGridModel::clear()
{
    beginResetModel();
    // The lists keep their rows; moving m_first past their end makes gridRows() zero.
    m_first = m_rows.size();
    m_shown = 0;
    endResetModel();
}

void SelectionGridModel::clearAll()
{
    beginResetModel();
    m_rows.clear();
    m_first = 0;
    m_shown = 0;
    endResetModel();
}

void SelectionGridModel::appendRow(const QString &path, const QString &value,
                                   qint64 lastWriteUtcMsecs)
{
    m_rows.append(path, value, lastWriteUtcMsecs);
}

void SelectionGridModel::flush()
{
    const int total = gridRows();
    if (total == m_shown)
        return;
    // With 3 rows known and 8 appended in all, rows 3 to 7 are announced in one insertion.
    beginInsertRows({}, m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

void SelectionGridModel::checkRow(int row) const
{
    CheckIndex(row, gridRows());
}

void SelectionGridModel::setValue(int row, const QString &value)
{
    checkRow(row);
    m_rows.setGridText(m_first + row, value);
    // A row appended but not yet flushed is changed in the lists only; flush later shows its new
    // text.
    if (row < m_shown) {
        const QModelIndex cell = index(row, 1);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void SelectionGridModel::setValues(const QList<QPair<int, QString>> &values)
{
    // first starts at m_shown and last at -1, so if no shown row is touched first stays above last
    // and nothing is signalled. One signal spans all touched rows, untouched ones between
    // included.
    int first = m_shown;
    int last = -1;
    for (const auto &[row, value] : values) {
        checkRow(row);
        m_rows.setGridText(m_first + row, value);
        if (row < m_shown) {
            first = qMin(first, row);
            last = qMax(last, row);
        }
    }
    if (first <= last)
        emit dataChanged(index(first, 1), index(last, 1), {Qt::DisplayRole});
}

void SelectionGridModel::rowsChanged(int first, int last)
{
    // The arguments are lists' rows. They are made grid rows and clipped to the shown ones: with
    // m_first 10 and m_shown 5, (8, 20) becomes (0, 4).
    first = qMax(first - m_first, 0);
    last = qMin(last - m_first, m_shown - 1);
    if (first <= last)
        emit dataChanged(index(first, 1), index(last, 1), {Qt::DisplayRole});
}

QString SelectionGridModel::path(int row) const
{
    return row >= 0 && row < gridRows() ? m_rows.path(m_first + row) : QString();
}

QString SelectionGridModel::value(int row) const
{
    return row >= 0 && row < gridRows() ? m_rows.gridText(m_first + row) : QString();
}

int SelectionGridModel::findFirstContaining(const QString &text) const
{
    if (text.isEmpty())
        return -1;
    for (int row = 0; row < gridRows(); ++row)
        if (DisplayPath(m_rows.path(m_first + row)).contains(text, Qt::CaseSensitive))
            return row;
    return -1;
}

void SelectionGridModel::setListResult(int row, RowResult result)
{
    // row is a lists' row, with no m_first offset, checked against all of them. No view is told
    // here; rowsChanged does that once for a run.
    CheckIndex(row, m_rows.size());
    m_rows.setResult(row, result);
}
