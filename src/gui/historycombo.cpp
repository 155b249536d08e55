/*
 * Keeps a combo box as a sorted history list with no duplicates, and keeps the text it would show
 * beside it in a dynamic property. AddToJvCombo stores a given text there, or falls back to the
 * stored text, and then inserts it at its sorted place. SetHistoryEntries loads a whole list, and
 * HistoryEntries reads it back in order.
 */
#include "gui/historycombo.h"

#include "core/environment.h"
#include "core/error.h"
#include "gui/messagebox.h"

namespace
{

QString comparable(const QString &text)
{
    // When file names ignore case, "abc" and "ABC" compare equal, so the duplicate test ignores
    // case.
    return FileNamesIgnoreCase() ? AsciiUpper(text) : text;
}

int sortedPosition(const QComboBox *box, const QString &text)
{
    int i = 0;
    // Stops at the first item not below text by plain comparison, with no case folding. For
    // example, items "A" and "C" with text "B" give 1.
    while (i < box->count() && box->itemText(i).compare(text) < 0)
        ++i;
    return i;
}

} // namespace

bool AddToJvCombo(QComboBox *box, const QString &text, bool upper, bool announce)
{
    QString candidate = text;
    // A non-empty text is remembered even when it is then refused as a duplicate.
    if (!candidate.isEmpty())
        SetHistoryEditText(box, candidate);
    else
        candidate = HistoryEditText(box);
    if (candidate.isEmpty())
        return false;
    try {
        const QString added = upper && FileNamesIgnoreCase() ? AsciiUpper(candidate) : candidate;
        bool known = false;
        for (int i = 0; i < box->count(); ++i)
            known = known || comparable(box->itemText(i)) == comparable(added);
        if (known)
            return false;
        box->insertItem(sortedPosition(box, added), added);
        if (announce)
            Messages::show(box->window(), Messages::Information,
                           QStringLiteral("\"%1\" ajouté à la liste").arg(added));
        return true;
    } catch (const std::exception &e) {
        Messages::show(box->window(), Messages::Plain,
                       QStringLiteral("ERR:AddToJvCombo =>") + errorMessage(e));
        return false;
    }
}

void SetHistoryEntries(QComboBox *box, const QStringList &entries)
{
    QStringList sorted = entries;
    // Empty entries go, and index -1 leaves no item chosen.
    sorted.removeAll(QString());
    sorted.sort();
    box->clear();
    box->addItems(sorted);
    box->setCurrentIndex(-1);
}

QStringList HistoryEntries(const QComboBox *box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// The history box shows only its drop button; the text it would show in its edit part is kept
// beside it, as the last text given to it or chosen from it.
QString HistoryEditText(const QComboBox *box)
{
    return box->property("historyEditText").toString();
}

void SetHistoryEditText(QComboBox *box, const QString &text)
{
    box->setProperty("historyEditText", text);
}
