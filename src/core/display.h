#pragma once

#include <QString>

// Whether a start has a window system it can reach, and which one the toolkit is to use. A
// variable that names a display server is no proof that one is there: a systemd user timer keeps
// the DISPLAY or WAYLAND_DISPLAY of a session that has ended, and cron takes QT_QPA_PLATFORM from
// /etc/environment. The toolkit aborts on a server it cannot reach, so the server is asked first.

// The variables that name a window system.
struct DisplayEnvironment {
    QString display;        // DISPLAY, X11
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString runtimeFolder;  // XDG_RUNTIME_DIR, where a Wayland socket with a plain name lies
    QString platform;       // QT_QPA_PLATFORM, the toolkit's platform
    // Windows: the process runs in the visible window station, not in one without a desktop
    // anybody sees (a task run whether the user is logged on or not, a service).
    bool visibleDesktop = true;
};
DisplayEnvironment DisplayEnvironmentOfProcess();

struct DisplayDecision {
    bool available = false;
    // The platform the toolkit must be given in QT_QPA_PLATFORM, when the one it would take
    // cannot be reached and another can ("xcb" or "wayland"); empty: its own choice stands.
    QString platform;
    bool operator==(const DisplayDecision &) const = default;
};

// An X11 display ":N", ":N.S", "unix:N", "host:N" or "/socket:N" has a server that accepts:
// its local socket /tmp/.X11-unix/XN (Linux: the abstract one of that name too), or the TCP
// port 6000 + N of the host, asked for at most a second.
bool XDisplayReachable(const QString &display);
// A Wayland compositor accepts at the socket WAYLAND_DISPLAY names: an absolute path, or a name
// in the runtime folder ("wayland-0" when empty, as the toolkit takes it).
bool WaylandDisplayReachable(const QString &waylandDisplay, const QString &runtimeFolder);

// The display of a start in this environment. The platforms "offscreen" and "minimal" need no
// server: the caller chose to run without one. "xcb" needs its X11 display and "wayland" (or
// "wayland-egl") its compositor; when it is not there but the other one is, the other is taken.
// Without a platform, whichever server can be reached is taken, and when both can, the toolkit
// chooses. Any other platform (eglfs, linuxfb, vnc, a list of several) cannot be asked whether it
// would work, and may abort or wait for a client: it counts only when an X11 display or a Wayland
// compositor named in the environment accepts, and the toolkit is sent there. On Windows there
// is a display in the visible window station, or with "offscreen" or "minimal"; elsewhere there
// always is one.
DisplayDecision DecideDisplay(const DisplayEnvironment &environment);

// The decision for the environment the program started with, made at the first call.
const DisplayDecision &StartDisplay();
