#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

// The system's requests to end the program (SIGTERM, SIGINT, SIGHUP; on Windows a close posted
// to any window of the program, the session's end, a console's close), received on the interface
// thread through what the platform watches.
class StopRequests : public QObject
{
    Q_OBJECT
public:
    // watched: what platform::WatchStopRequests() returned.
    explicit StopRequests(std::intptr_t watched, QObject *parent = nullptr);

signals:
    // The name of the request ("SIGTERM"); once per arrival of one or more requests.
    void requested(const QString &name);
};
