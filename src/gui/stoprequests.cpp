#include "gui/stoprequests.h"

#include "core/platform/platform.h"

#include <QSocketNotifier>

StopRequests::StopRequests(int watched, QObject *parent) : QObject(parent)
{
    if (watched < 0)
        return;
    auto *notifier = new QSocketNotifier(qintptr(watched), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, watched] {
        const std::string name = platform::TakeStopRequests(watched);
        if (!name.empty())
            emit requested(QString::fromLatin1(name));
    });
}
