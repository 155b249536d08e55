#pragma once

#include "core/selectionrows.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QString>

// The rows of the grid ValueListEditor1: a file's path and its date text or result word, kept
// apart so that a path holding "=" shows whole. A path is shown through DisplayPath: a byte
// outside UTF-8 reads as U+FFFD, while path() keeps the text that converts back to the name.
//
// The model keeps the hidden lists ListBox1 and ListBox2 with the grid's rows (rows()), each path
// once: the grid's row i is the lists' row i, except after clear(), which empties the grid while
// the lists keep their rows until clearAll().
class SelectionGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SelectionGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The hidden lists: ListBox1's path and ListBox2's text of each row.
    const SelectionRows &rows() const { return m_rows; }
    // The same for a run: the rows it adds reach the views at the next flush().
    SelectionRows &rows() { return m_rows; }

    // The grid's rows only. rowCount() counts the rows the views know of: those added before
    // the last flush.
    void clear();
    // The grid's rows and the hidden lists.
    void clearAll();
    // Adds a row to the lists and the grid without telling the views yet: the walk adds many
    // rows between two paints. The rows reach the views at the next flush(): the walk paints at
    // most every 50 ms. lastWriteUtcMsecs: the file's last-write time as the walk read it.
    void appendRow(const QString &path, const QString &value,
                   qint64 lastWriteUtcMsecs = SelectionRows::UnknownTime);
    // Shows every row added since the last flush in one insertion.
    void flush();

    // The calls below address every added row of the grid, flushed or not.
    // Throws TarselError("Index de liste hors limites (row)") for a row that does not exist.
    void setValue(int row, const QString &value);
    // Several rows' values at once, in the given order, told to the views as one change.
    void setValues(const QList<QPair<int, QString>> &values);
    QString path(int row) const;
    QString value(int row) const;
    // First row whose shown path contains text (exact, case-sensitive), text being shown too (an
    // entry of the found folders); -1 for none or an empty text.
    int findFirstContaining(const QString &text) const;

    // A run set the results of the rows from first to last in rows(): the views are told once.
    void rowsChanged(int first, int last);
    // The result of a row of the lists, whose word becomes ListBox2's text.
    void setListResult(int row, RowResult result);

private:
    int gridRows() const { return m_rows.size() - m_first; }
    void checkRow(int row) const;

    SelectionRows m_rows;
    int m_first = 0; // the lists' row shown first: all of them once clear() emptied the grid
    int m_shown = 0; // rows the views know of
};
