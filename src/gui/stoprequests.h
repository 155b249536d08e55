#pragma once

#include <QObject>
#include <QString>

// The system's requests to end the program (SIGTERM, SIGINT, SIGHUP), received on the interface
// thread through the platform's pipe. Nothing arrives where the system sends none (Windows).
class StopRequests : public QObject
{
    Q_OBJECT
public:
    // watched: what platform::WatchStopRequests() returned.
    explicit StopRequests(int watched, QObject *parent = nullptr);

signals:
    // The name of the request ("SIGTERM"); once per arrival of one or more requests.
    void requested(const QString &name);
};
