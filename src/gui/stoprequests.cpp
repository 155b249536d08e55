/*
 * Bridges the platform's stop-request handle into the event loop. A notifier on it wakes the
 * interface thread, which takes the pending requests and emits their name.
 */
#include "gui/stoprequests.h"

#include "core/platform/platform.h"

#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

StopRequests::StopRequests(std::intptr_t watched, QObject *parent) : QObject(parent)
{
    // -1 means nothing to watch, so no notifier exists and requested never fires.
    if (watched == -1)
        return;
    const auto take = [this, watched] {
        const std::string name = platform::TakeStopRequests(watched);
        if (!name.empty())
            emit requested(QString::fromLatin1(name));
    };
#ifdef Q_OS_WIN
    auto *notifier = new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(watched), this);
    connect(notifier, &QWinEventNotifier::activated, this, take);
#else
    auto *notifier = new QSocketNotifier(qintptr(watched), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, take);
#endif
}
