#include "run/desktopnotice.h"

#include "core/platform/platform.h"

#include <QFileInfo>
#include <QString>
#include <QVariantMap>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>

#include <string>

#include <unistd.h>
#endif

QString SessionBusAddress()
{
#ifdef Q_OS_WIN
    return QString();
#else
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // A session's runtime folder holds its bus; without one, the folder systemd gives every
    // logged-in user.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = !runtime.isEmpty() ? runtime + QStringLiteral("/bus")
                                              : QStringLiteral("/run/user/%1/bus").arg(getuid());
    if (QFileInfo::exists(socket))
        return QStringLiteral("unix:path=") + socket;
    return QString();
#endif
}

#ifndef Q_OS_WIN
namespace
{

// Whether the bus at a local address answers its first question (the authentication the
// D-Bus protocol opens with) in time: a bus that accepts and says nothing would hold the
// program's end for as long as the toolkit waits for it. Other addresses are left to the
// toolkit.
bool BusAnswers(const QString &address)
{
    std::string socket;
    for (const QString &part : address.section(u';', 0, 0).section(u':', 1).split(u',')) {
        if (part.startsWith(QLatin1String("path=")))
            socket = QFile::encodeName(part.mid(5)).toStdString();
        else if (part.startsWith(QLatin1String("abstract=")))
            socket = '@' + QFile::encodeName(part.mid(9)).toStdString();
    }
    if (!address.startsWith(QLatin1String("unix:")) || socket.empty())
        return true;
    const std::string uid = std::to_string(getuid());
    std::string question("\0AUTH EXTERNAL ", 15);
    static const char hex[] = "0123456789abcdef";
    for (const unsigned char c : uid) {
        question += hex[c >> 4];
        question += hex[c & 15];
    }
    question += "\r\n";
    return platform::LocalSocketAnswers(socket, question, DesktopNoticeWaitMsecs);
}

} // namespace
#endif

bool PostDesktopNotice(const QString &title, const QString &text)
{
#ifdef Q_OS_WIN
    Q_UNUSED(title);
    Q_UNUSED(text);
    return false;
#else
    const QString address = SessionBusAddress();
    if (address.isEmpty() || !BusAnswers(address))
        return false;
    const QString name = QStringLiteral("tarsel-notice");
    bool posted = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (bus.isConnected()) {
            QDBusMessage notify = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.Notifications"),
                QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
            // Application, no notification to replace, icon, summary, body, no actions, the
            // urgency "critical" (a failed backup stays until it is seen), the server's timeout.
            notify << QStringLiteral("Tarsel") << 0u << QStringLiteral("dialog-error") << title
                   << text << QStringList()
                   << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}} << -1;
            const QDBusMessage reply = bus.call(notify, QDBus::Block, DesktopNoticeWaitMsecs);
            posted = reply.type() == QDBusMessage::ReplyMessage;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return posted;
#endif
}
