#pragma once

// What the progress bar shows while a walk or a copy runs, and the date texts of the walk's rows.

#include <QHash>
#include <QString>

// Milliseconds of a monotonic clock, for elapsed times that stay right across midnight.
qint64 MonotonicMilliseconds();

// The walk's bar: folders entered and files selected so far.
QString WalkBarText(int foldersSeen, int selected);

// The copy's bar, in thousandths: by bytes when the selection has a size, else by files.
// totalBytes is the larger of the selection's size and the bytes copied so far.
int CopyBarPerMille(int filesDone, int files, qint64 bytesDone, qint64 totalBytes);
QString CopyBarText(int filesDone, int files, qint64 bytesDone, qint64 totalBytes);

// The date texts of the walk's files. Files written in the same second share one text: a million
// rows hold far fewer different dates than files.
class FileDateTexts
{
public:
    // Valid until the next call.
    const QString &textOf(qint64 fileLocalMsecs);

private:
    QHash<qint64, QString> m_texts;
    // The second asked last and its text: the files of a folder were mostly written together.
    qint64 m_lastSecond = 0;
    QString m_lastText;
};
