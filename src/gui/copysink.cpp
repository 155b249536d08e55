#include "gui/copysink.h"

#include "core/error.h"
#include "core/exclusions.h"
#include "core/nativepath.h"
#include "gui/mainwindow.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/selectiongrid.h"
#include "gui/unattended.h"

WorkerCopySink::WorkerCopySink(TForm1 &form, int gridRows, const QStringList &exclusions)
    : m_form(form), m_gridRows(gridRows), m_exclusions(exclusions)
{
}

void WorkerCopySink::setRowWord(int row, const QString &word, bool gridOnly)
{
    if (row >= m_gridRows)
        throw TarselError(MainWindowTexts::ListIndexOutOfBounds.arg(row));
    TForm1 *form = &m_form;
    QMetaObject::invokeMethod(
        form,
        [form, row, word, gridOnly] {
            if (!gridOnly)
                form->ListBox2[row] = word;
            form->ValueListEditorModel->setValue(row, word);
        },
        Qt::QueuedConnection);
}

void WorkerCopySink::fileStarted(int row, const QString &path)
{
    TForm1 *form = &m_form;
    const qint64 bytes = m_bytes;
    QMetaObject::invokeMethod(
        form,
        [form, row, path, bytes] {
            form->setPanelText(3, DisplayPath(path));
            form->showCopyProgress(row, bytes);
        },
        Qt::QueuedConnection);
}

void WorkerCopySink::message(const QString &text)
{
    TForm1 *form = &m_form;
    QMetaObject::invokeMethod(
        form, [form, text] { Messages::show(form, Messages::Plain, text); },
        Qt::BlockingQueuedConnection);
}

bool WorkerCopySink::isExcluded(const QString &path)
{
    return IsExcluded(path, m_exclusions);
}

void WorkerCopySink::fileFailed(int, const QString &path, const QString &reason)
{
    Unattended::reportFailure(path, reason);
}

void WorkerCopySink::bytesCopied(qint64 bytes)
{
    m_bytes += bytes;
    TForm1 *form = &m_form;
    const qint64 total = m_bytes;
    QMetaObject::invokeMethod(
        form, [form, total] { form->showCopyProgress(-1, total); }, Qt::QueuedConnection);
}
