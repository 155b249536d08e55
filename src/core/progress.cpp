/*
 * Formats the walk's and the copy's progress texts, caches file date texts by second, and gives a
 * monotonic clock.
 */
#include "core/progress.h"

#include "core/coretexts.h"
#include "core/criterion.h"

#include <QElapsedTimer>

QString WalkBarText(int foldersSeen, int selected)
{
    return CoreTexts::WalkBar.arg(foldersSeen).arg(selected);
}

int CopyBarPerMille(int filesDone, int files, qint64 bytesDone, qint64 totalBytes)
{
    // Example: 250 of 1000 bytes gives 250; with no size, 3 of 4 files gives 750, and no files
    // gives 0.
    if (totalBytes > 0)
        return int(bytesDone * 1000 / totalBytes);
    return files > 0 ? filesDone * 1000 / files : 0;
}

QString CopyBarText(int filesDone, int files, qint64 bytesDone, qint64 totalBytes)
{
    return CoreTexts::CopyBar.arg(filesDone).arg(files).arg(
        DecimalText(double(bytesDone) / 1000000.0, 1),
        DecimalText(double(totalBytes) / 1000000.0, 1));
}

const QString &FileDateTexts::textOf(qint64 fileLocalMsecs)
{
    // Rounds toward minus infinity, so -1 ms falls in second -1 and 1500 ms in second 1.
    const qint64 second =
        fileLocalMsecs >= 0 ? fileLocalMsecs / 1000 : (fileLocalMsecs - 999) / 1000;
    // The empty check keeps the initial m_lastSecond of 0 from returning an empty text.
    if (second == m_lastSecond && !m_lastText.isEmpty())
        return m_lastText;
    QString &date = m_texts[second];
    if (date.isEmpty())
        date = FileDateText(fileLocalMsecs);
    m_lastSecond = second;
    m_lastText = date;
    if (m_texts.size() > 100000)
        m_texts.clear();
    // m_lastText holds its own copy, so the reference stays valid after the hash is cleared.
    return m_lastText;
}

qint64 MonotonicMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
