#pragma once

#include <QCoreApplication>
#include <QObject>

#include <functional>
#include <utility>

class QEvent;

// An application-wide event filter that does one job, given as a function returning true when it
// has taken the event. It is installed when made and removed when it goes.
class EventHook : public QObject
{
public:
    using Job = std::function<bool(QObject *watched, QEvent *event)>;

    EventHook(QObject *parent, Job job) : QObject(parent), m_job(std::move(job))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventHook() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override { return m_job(watched, event); }

private:
    Job m_job;
};
