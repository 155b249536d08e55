#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>

// At most one running instance per program file and user. The first start holds a lock file and
// listens on a local socket, both in a folder private to the user (PrivateRuntimeFolder), so
// that no other account can block or impersonate it; a refused start asks it to come forward.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &exePath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock of this identity. Stale locks left by a dead instance are taken over. Of
    // two starts made at the same moment exactly one is first.
    bool isFirst();
    // For a refused start: asks the first instance to come forward.
    void bringFirstForward();

signals:
    // In the first instance: a refused start asked it to come forward.
    void activationRequested();

private:
    void listen();

    QString m_key;
    QString m_folder;
    void acceptConnections();

    bool m_asked = false; // isFirst has tried to take the lock
    bool m_first = false;
    int m_lock = -1;
    int m_listener = -1;
    // The open connections, each with what it sent that is not a whole line yet.
    std::map<int, QByteArray> m_connections;
};

// The lock file and the local socket name of an instance identity, in the given folder.
QString InstanceLockFile(const QString &folder, const QString &key);
QString InstanceSocketName(const QString &folder, const QString &key);

// The name of an instance identity: the program file (case-folded where file names ignore case)
// and the user, hashed into a text usable as a file and socket name.
QString InstanceKey(const QString &exePath, const QString &userName);
