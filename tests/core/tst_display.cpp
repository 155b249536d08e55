// Whether a start has a display: the servers that DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
// name are asked, through real sockets that the test listens on, or leaves closed.

#include "core/display.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace
{

// A stream socket bound to a name, listening or not. Closed when the object goes.
class Socket
{
public:
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }

    // A UNIX socket at path; on Linux a path beginning with "@" is an abstract name.
    static std::unique_ptr<Socket> local(const QByteArray &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        socklen_t length = sizeof(address);
        if (path.startsWith('@')) {
            address.sun_path[0] = '\0';
            length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(path.size()));
        }
        return bound(AF_UNIX, reinterpret_cast<const sockaddr *>(&address), length, true);
    }

    // A TCP socket on the loopback interface only, listening or only holding its port, which
    // then refuses every connection.
    static std::unique_ptr<Socket> loopback(int port, bool listening)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return bound(AF_INET, reinterpret_cast<const sockaddr *>(&address), sizeof(address),
                     listening);
    }

private:
    explicit Socket(int fd) : m_fd(fd) {}

    static std::unique_ptr<Socket> bound(int family, const sockaddr *address, socklen_t length,
                                         bool listening)
    {
        auto socket = std::unique_ptr<Socket>(new Socket(::socket(family, SOCK_STREAM, 0)));
        if (!socket->isValid() || ::bind(socket->m_fd, address, length) != 0 ||
            (listening && ::listen(socket->m_fd, 4) != 0))
            return nullptr;
        return socket;
    }

    int m_fd = -1;
};

// The first X11 display number from first on whose local sockets, file and abstract, are free;
// its abstract socket is then held, listening or not.
int FreeLocalDisplay(int first, bool listening, std::unique_ptr<Socket> &held)
{
    for (int number = first; number < first + 500; ++number) {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (QFile::exists(QString::fromLatin1(path)))
            continue;
        held = Socket::local('@' + path);
        if (!held)
            continue;
        if (listening)
            return number;
        // Bound to keep the name from others, then closed: nobody listens there.
        held.reset();
        return number;
    }
    return -1;
}

// The first X11 display number from first whose TCP port on the loopback interface is free;
// the port is then held, listening or not.
int FreeTcpDisplay(int first, bool listening, std::unique_ptr<Socket> &held)
{
    for (int number = first; number < first + 500; ++number)
        if ((held = Socket::loopback(6000 + number, listening)))
            return number;
    return -1;
}

} // namespace

class TestDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decision_data();
    void decision();

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<Socket> m_wayland;
    std::unique_ptr<Socket> m_x;
    std::unique_ptr<Socket> m_tcp;
    std::unique_ptr<Socket> m_refusingTcp;
    QString m_xNumber;
    QString m_staleXNumber;
    QString m_tcpNumber;
    QString m_refusingTcpNumber;
};

void TestDisplay::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // A compositor's socket is any listening socket; "wayland-0" is left out on purpose.
    m_wayland = Socket::local(QFile::encodeName(m_runtime.filePath(QStringLiteral("wayland-t"))));
    QVERIFY(m_wayland);
    std::unique_ptr<Socket> none;
    const int stale = FreeLocalDisplay(4100, false, none);
    const int x = FreeLocalDisplay(stale + 1, true, m_x);
    const int tcp = FreeTcpDisplay(4100, true, m_tcp);
    const int refusing = FreeTcpDisplay(tcp + 1, false, m_refusingTcp);
    QVERIFY(stale > 0 && x > 0 && tcp > 0 && refusing > 0);
    m_staleXNumber = QString::number(stale);
    m_xNumber = QString::number(x);
    m_tcpNumber = QString::number(tcp);
    m_refusingTcpNumber = QString::number(refusing);
}

void TestDisplay::decision_data()
{
    // In the values: {X} a display number whose abstract socket listens, {STALE} one where
    // nothing listens, {TCP} one whose loopback port listens, {REFUSING} one whose port refuses;
    // {RUNTIME} the runtime folder, which holds the listening Wayland socket "wayland-t".
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("steered"); // the platform the toolkit is sent to

    const QString rt = QStringLiteral("{RUNTIME}");
    const QString none;
    // Nothing named, or nothing there.
    QTest::newRow("no variable") << none << none << rt << none << false << none;
    QTest::newRow("stale X11") << ":{STALE}" << none << rt << none << false << none;
    QTest::newRow("stale X11 screen") << ":{STALE}.0" << none << rt << none << false << none;
    QTest::newRow("refused TCP") << "127.0.0.1:{REFUSING}" << none << rt << none << false << none;
    QTest::newRow("no display form") << "{X}" << none << rt << none << false << none;
    QTest::newRow("stale Wayland") << none << "wayland-9" << rt << none << false << none;
    QTest::newRow("Wayland, no runtime folder")
        << none << "wayland-t" << none << none << false << none;
    // Servers that accept; the toolkit is sent to the one there.
    QTest::newRow("X11") << ":{X}" << none << rt << none << true << "xcb";
    QTest::newRow("X11 screen") << ":{X}.0" << none << rt << none << true << "xcb";
    QTest::newRow("X11 unix:") << "unix:{X}" << none << rt << none << true << "xcb";
    QTest::newRow("X11 over TCP") << "127.0.0.1:{TCP}" << none << rt << none << true << "xcb";
    QTest::newRow("Wayland") << none << "wayland-t" << rt << none << true << "wayland";
    QTest::newRow("Wayland by path")
        << none << "{RUNTIME}/wayland-t" << none << none << true << "wayland";
    QTest::newRow("both there: the toolkit's choice") << ":{X}"
                                                      << "wayland-t" << rt << none << true << none;
    QTest::newRow("stale X11, Wayland there") << ":{STALE}"
                                              << "wayland-t" << rt << none << true << "wayland";
    QTest::newRow("stale Wayland, X11 there") << ":{X}"
                                              << "wayland-9" << rt << none << true << "xcb";
    // Platforms that need no server: the caller's choice.
    QTest::newRow("offscreen") << none << none << rt << "offscreen" << true << none;
    QTest::newRow("minimal, stale X11") << ":{STALE}" << none << rt << "minimal" << true << none;
    // A platform named: its server, else the other one, else none.
    QTest::newRow("xcb there") << ":{X}"
                               << "wayland-t" << rt << "xcb" << true << none;
    QTest::newRow("xcb with options") << ":{X}" << none << rt << "xcb:nomitshm" << true << none;
    QTest::newRow("xcb, stale X11") << ":{STALE}" << none << rt << "xcb" << false << none;
    QTest::newRow("xcb, stale X11, Wayland there")
        << ":{STALE}"
        << "wayland-t" << rt << "xcb" << true << "wayland";
    QTest::newRow("wayland, no compositor") << none << none << rt << "wayland" << false << none;
    QTest::newRow("wayland, X11 there") << ":{X}" << none << rt << "wayland" << true << "xcb";
    QTest::newRow("wayland there") << none << "wayland-t" << rt << "wayland" << true << none;
    QTest::newRow("wayland-egl, stale, X11 there")
        << ":{X}"
        << "wayland-9" << rt << "wayland-egl" << true << "xcb";
    // A platform that cannot be asked counts only with a server that accepts.
    QTest::newRow("eglfs alone") << none << none << rt << "eglfs" << false << none;
    QTest::newRow("eglfs, stale X11") << ":{STALE}" << none << rt << "eglfs" << false << none;
    QTest::newRow("eglfs, X11 there") << ":{X}" << none << rt << "eglfs" << true << "xcb";
    QTest::newRow("vnc, Wayland there") << none << "wayland-t" << rt << "vnc" << true << "wayland";
}

void TestDisplay::decision()
{
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, runtime);
    QFETCH(QString, platform);
    QFETCH(bool, available);
    QFETCH(QString, steered);
    const auto fill = [this](QString value) {
        return value.replace(QStringLiteral("{X}"), m_xNumber)
            .replace(QStringLiteral("{STALE}"), m_staleXNumber)
            .replace(QStringLiteral("{TCP}"), m_tcpNumber)
            .replace(QStringLiteral("{REFUSING}"), m_refusingTcpNumber)
            .replace(QStringLiteral("{RUNTIME}"), m_runtime.path());
    };
    const DisplayEnvironment environment{fill(display), fill(wayland), fill(runtime), platform};
    QCOMPARE(DecideDisplay(environment), (DisplayDecision{available, steered}));
}

QTEST_GUILESS_MAIN(TestDisplay)
#include "tst_display.moc"
