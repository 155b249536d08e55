/*
 * Decides at start whether a window system can be reached and, on Unix other than macOS, which
 * toolkit platform to force. It reads the display variables of the process, probes the X11 server
 * through its local or TCP socket and the Wayland compositor through its socket, then weighs those
 * answers against QT_QPA_PLATFORM in DecideDisplay. StartDisplay keeps the result of the first
 * call for the life of the process, so later changes to the environment are not seen.
 */
#include "core/display.h"

#include "core/platform/platform.h"

#include <QDir>
#include <QRegularExpression>

namespace
{

// The toolkit's platform names, without the options that may follow a ":".
const QString Xcb = QStringLiteral("xcb");
const QString Wayland = QStringLiteral("wayland");

// Display N of a TCP X server listens on 6000 + N, so host:2 is probed on port 6002.
constexpr int XTcpBasePort = 6000;
constexpr int TcpTimeoutMs = 1000;

bool Accepts(const QString &socket)
{
    // encodeName gives the path in the system's file-name encoding, the bytes the socket probe
    // needs.
    return platform::LocalSocketAccepts(QFile::encodeName(socket).toStdString());
}

} // namespace

DisplayEnvironment DisplayEnvironmentOfProcess()
{
    DisplayEnvironment environment{
        qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
        qEnvironmentVariable("XDG_RUNTIME_DIR"), qEnvironmentVariable("QT_QPA_PLATFORM")};
#ifdef Q_OS_WIN
    // Only Windows fills this; elsewhere it keeps its default of true.
    environment.visibleDesktop = platform::WindowStationVisible();
#endif
    return environment;
}

bool XDisplayReachable(const QString &display)
{
    // The greedy host part lets the host hold colons, as in "[::1]:0"; "localhost:10.0" gives host
    // localhost and number 10, and the screen plays no part in the probe.
    static const QRegularExpression form(QStringLiteral("^(.*):(\\d{1,4})(\\.\\d+)?$"));
    const QRegularExpressionMatch match = form.match(display);
    if (!match.hasMatch())
        return false;
    QString host = match.captured(1);
    const int number = match.captured(2).toInt();
    // A host starting with '/' is itself the socket path; the number is then not used.
    if (host.startsWith(u'/'))
        return Accepts(host);
    if (host.isEmpty() || host == QLatin1String("unix")) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        // The '@' form is the abstract socket of that name; when it does not accept, the file
        // socket is tried.
        return Accepts(u'@' + socket) || Accepts(socket);
    }
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    return platform::TcpPortAccepts(host.toStdString(), XTcpBasePort + number, TcpTimeoutMs);
}

bool WaylandDisplayReachable(const QString &waylandDisplay, const QString &runtimeFolder)
{
    const QString name = waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
    if (QDir::isAbsolutePath(name))
        return Accepts(name);
    // A plain name with no runtime folder cannot be located, so it counts as unreachable.
    return !runtimeFolder.isEmpty() && Accepts(runtimeFolder + u'/' + name);
}

DisplayDecision DecideDisplay(const DisplayEnvironment &environment)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Only the part before the first ':' counts, lowercased, so "XCB:opts" compares as xcb.
    const QString platform = environment.platform.section(u':', 0, 0).toLower();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {true, QString()};
    const bool x = !environment.display.isEmpty() && XDisplayReachable(environment.display);
    // Without a platform named, the toolkit tries Wayland only when WAYLAND_DISPLAY is set.
    const bool waylandNamed = platform == Wayland || platform == QLatin1String("wayland-egl");
    const bool wayland =
        (waylandNamed || !environment.waylandDisplay.isEmpty()) &&
        WaylandDisplayReachable(environment.waylandDisplay, environment.runtimeFolder);
    // The platform named, or the toolkit's own choice when none is named, can work, so nothing is
    // forced.
    if ((platform == Xcb && x) || (waylandNamed && wayland) || (platform.isEmpty() && x && wayland))
        return {true, QString()};
    // Otherwise X11 is forced when it accepts, then Wayland; with no platform named and only one
    // server reachable, this forces that one.
    if (x)
        return {true, Xcb};
    if (wayland)
        return {true, Wayland};
    return {false, QString()};
#elif defined(Q_OS_WIN)
    const QString platform = environment.platform.section(u':', 0, 0).toLower();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {true, QString()};
    return {environment.visibleDesktop, QString()};
#else
    Q_UNUSED(environment);
    return {true, QString()};
#endif
}

const DisplayDecision &StartDisplay()
{
    // Initialised by the first call only; concurrent first calls wait for that single
    // initialisation, as the language requires.
    static const DisplayDecision decision = DecideDisplay(DisplayEnvironmentOfProcess());
    return decision;
}
