#pragma once

// A notification on the user's desktop, for a run nobody attends: the freedesktop notification
// service on the user's session bus.

#include <QString>

// The user's session bus: DBUS_SESSION_BUS_ADDRESS, else the bus in XDG_RUNTIME_DIR, else the
// one systemd gives every logged-in user (cron gives neither variable). Empty when there is none.
QString SessionBusAddress();

// Posts title and text; false when no notification service took it. Waits at most
// DesktopNoticeWaitMsecs for the bus.
bool PostDesktopNotice(const QString &title, const QString &text);

inline constexpr int DesktopNoticeWaitMsecs = 2000;
