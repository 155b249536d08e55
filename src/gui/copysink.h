#pragma once

// The copy's reports to the main window, from the worker thread that runs it.

#include "core/copyengine.h"

#include <QStringList>

class TForm1;

// What the engine reports comes back to the interface thread as queued calls, in the order it
// happened: the rows' words, the file being copied and the progress. A message box is shown on
// the interface thread while the worker waits for its answer. The exclusions and the grid's
// length are read once before the copy: the window takes no input while it runs.
class WorkerCopySink : public CopySink
{
public:
    WorkerCopySink(TForm1 &form, int gridRows, const QStringList &exclusions);

    void setRowWord(int row, const QString &word, bool gridOnly) override;
    void fileStarted(int row, const QString &path) override;
    void message(const QString &text) override;
    bool isExcluded(const QString &path) override;
    void fileFailed(int row, const QString &path, const QString &reason) override;
    void bytesCopied(qint64 bytes) override;

private:
    TForm1 &m_form;
    const int m_gridRows;
    const QStringList m_exclusions;
    qint64 m_bytes = 0; // touched by the worker only
};
