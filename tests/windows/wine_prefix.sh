#!/bin/sh
# Runs a QTest program for Windows under wine in a wine prefix of its own, removed at the end;
# the exit status is the program's. Its report is written to a file and shown from there, since
# what a console program writes on its standard output does not always come out of wine.
# Usage: wine_prefix.sh PROGRAM [ARGUMENT...]
set -u
wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo "${wine%/*}/wineserver")
WINEPREFIX=$(mktemp -d) || exit 1
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
# Without a display wine's window system makes no window, as in a session without a desktop: the
# programs run on Qt's offscreen platform unless a test wants that case.
unset DISPLAY WAYLAND_DISPLAY
trap '"$wineserver" -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
# The first start of wine sets up the prefix and says so on the error output. Wine keeps the
# caller's QT_ variables from Windows programs: QT_QPA_PLATFORM reaches them through the prefix's
# user environment. Wine's locale follows LC_ALL and LANG at each start.
if [ -n "${QT_QPA_PLATFORM:-}" ]; then
    "$wine" reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d "$QT_QPA_PLATFORM" /f >/dev/null 2>&1
else
    "$wine" cmd /c exit >/dev/null 2>&1
fi
"$wine" "$@" -o "$WINEPREFIX/report.txt,txt"
status=$?
cat "$WINEPREFIX/report.txt"
exit $status
