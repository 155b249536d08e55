#include "gui/singleinstance.h"

#include "core/environment.h"
#include "core/nativepath.h"
#include "core/platform/platform.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QSocketNotifier>
#include <QThread>

namespace
{

const QByteArray ActivationRequest = "activate";
// A refused start may come while the first one holds the lock but does not listen yet.
constexpr int ConnectPatienceMs = 5000;
constexpr int ConnectRetryMs = 50;
constexpr int TransferTimeoutMs = 2000;

} // namespace

QString InstanceKey(const QString &exePath, const QString &userName)
{
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(exePath));
    if (FileNamesIgnoreCase())
        path = path.toCaseFolded();
    const QByteArray identity = path.toUtf8() + '\0' + userName.toUtf8();
    return QStringLiteral("tarsel-") +
           QString::fromLatin1(
               QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex());
}

QString InstanceLockFile(const QString &folder, const QString &key)
{
    return folder + u'/' + key + QStringLiteral(".lock");
}

QString InstanceSocketName(const QString &folder, const QString &key)
{
    return folder + u'/' + key + QStringLiteral(".socket");
}

SingleInstance::SingleInstance(const QString &exePath, QObject *parent)
    : QObject(parent), m_key(InstanceKey(exePath, CurrentUserName())),
      m_folder(PrivateRuntimeFolder())
{
}

SingleInstance::~SingleInstance()
{
    // Close the socket before giving up the lock: closing removes the socket file, which must
    // not happen after a new first instance has created its own.
    for (const auto &connection : m_connections)
        platform::CloseLocalSocket(connection.first);
    if (m_listener >= 0)
        platform::CloseLocalSocket(m_listener, PathToNative(InstanceSocketName(m_folder, m_key)));
    if (m_lock >= 0)
        platform::ReleaseLockFile(m_lock, PathToNative(InstanceLockFile(m_folder, m_key)));
}

bool SingleInstance::isFirst()
{
    // Without a private folder there is no lock that no other account could take first: the
    // start goes on, as when the lock cannot be written.
    if (m_folder.isEmpty())
        return true;
    // A lock that cannot be written at all (no temporary folder, no permission) must not keep
    // the program from starting: only a lock held by another instance refuses the start.
    if (!m_asked) {
        m_asked = true;
        const platform::LockFileState state =
            platform::TakeLockFile(PathToNative(InstanceLockFile(m_folder, m_key)), m_lock);
        if (state == platform::LockFileState::Taken)
            listen();
        m_first = state != platform::LockFileState::HeldElsewhere;
    }
    return m_first;
}

void SingleInstance::bringFirstForward()
{
    if (m_folder.isEmpty())
        return;
    const QString name = InstanceSocketName(m_folder, m_key);
    const QDeadlineTimer patience(ConnectPatienceMs);
    const QByteArray request = ActivationRequest + '\n';
    while (!platform::SendToLocalSocket(PathToNative(name), request.toStdString(),
                                        TransferTimeoutMs)) {
        if (patience.hasExpired())
            return;
        QThread::msleep(ConnectRetryMs);
    }
}

void SingleInstance::listen()
{
    // Holding the lock makes the name ours: listening replaces a socket left by an instance
    // that died. Should listening fail all the same, the program runs on; only the way to bring
    // it forward is lost.
    m_listener = platform::ListenLocalSocket(PathToNative(InstanceSocketName(m_folder, m_key)));
    if (m_listener < 0)
        return;
    auto *incoming = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(incoming, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections()
{
    for (int fd; (fd = platform::AcceptLocalConnection(m_listener)) >= 0;) {
        m_connections.emplace(fd, QByteArray());
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, fd, notifier] {
            char buffer[256];
            long got;
            QByteArray &received = m_connections[fd];
            while ((got = platform::ReadLocalConnection(fd, buffer, sizeof(buffer))) > 0)
                received.append(buffer, got);
            int requests = 0;
            for (qsizetype end; (end = received.indexOf('\n')) >= 0;) {
                if (received.first(end).trimmed() == ActivationRequest)
                    ++requests;
                received.remove(0, end + 1);
            }
            if (got == 0) {
                notifier->setEnabled(false);
                notifier->deleteLater();
                m_connections.erase(fd);
                platform::CloseLocalSocket(fd);
            }
            // Told once the connection is settled: what the window does then cannot disturb it.
            for (; requests > 0; --requests)
                emit activationRequested();
        });
    }
}
