#pragma once

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

// The test side of one dialog. With the test mode on, the dialog shows nothing: its answers come
// from a queue, and what it would have shown is recorded.
template <typename Answer, typename Record> class DialogSeam
{
public:
    bool testMode() const { return m_testMode; }
    // Switching the test mode empties the queue and the record.
    void setTestMode(bool on)
    {
        m_testMode = on;
        m_answers.clear();
        m_records.clear();
    }
    void queueAnswer(const Answer &answer) { m_answers.enqueue(answer); }
    // The next queued answer; with none left, the given one.
    Answer nextAnswer(const Answer &none)
    {
        return m_answers.isEmpty() ? none : m_answers.dequeue();
    }
    void record(const Record &record) { m_records.append(record); }
    QList<Record> records() const { return m_records; }
    void clearRecords() { m_records.clear(); }

private:
    bool m_testMode = false;
    QQueue<Answer> m_answers;
    QList<Record> m_records;
};

// Switches every dialog seam (message boxes, question box, file and folder pickers, text prompt,
// shell open) to its test mode, with empty queues and records: nothing is shown or opened, and
// every dialog answers as cancelled unless an answer was queued.
void SwitchDialogsToTestMode();

// While a window runs unattended, no dialog waits for an answer: each gives its text to report and
// answers as the choice that stops the run. The window that runs unattended sets it and clears it
// (an empty function) when it goes.
void SetDialogsUnattended(std::function<void(const QString &)> report);
// The report of the unattended window; empty while someone attends.
const std::function<void(const QString &)> &DialogsUnattended();
