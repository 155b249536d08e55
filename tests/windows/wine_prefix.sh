#!/bin/sh
# Runs a QTest program for Windows under wine in a wine prefix of its own, removed at the end;
# the exit status is the program's. Its report is written to a file and shown from there, since
# what a console program writes on its standard output does not always come out of wine.
# Usage: wine_prefix.sh PROGRAM [ARGUMENT...]
set -u
wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo "${wine%/*}/wineserver")
WINEPREFIX=$(mktemp -d) || exit 1
# Wine's own errors stay on (an unhandled exception names its place); its notes are left out.
WINEDEBUG=-all,err+all
export WINEPREFIX WINEDEBUG
# No display: wine's null display driver makes windows that nobody sees, as on a Windows desktop
# nobody watches (a window to which "taskkill" sends its close, say); the programs run on Qt's
# offscreen platform unless a test wants the session's own.
unset DISPLAY WAYLAND_DISPLAY
trap '"$wineserver" -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
# The first start of wine sets up the prefix and says so on the error output. Wine keeps the
# caller's QT_ variables (QT_QPA_PLATFORM, QT_QPA_FONTDIR) from Windows programs: they reach them
# through the prefix's user environment. Wine's locale follows LC_ALL and LANG at each start.
{
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n"Graphics"="null"\n'
    printf '\n[HKEY_CURRENT_USER\\Environment]\n'
    env | sed -n 's/\\/\\\\/g; s/"/\\"/g; s/^\(QT_[A-Za-z0-9_]*\)=\(.*\)$/"\1"="\2"/p'
} >"$WINEPREFIX/environment.reg"
"$wine" reg import "Z:$WINEPREFIX/environment.reg" >/dev/null 2>&1
# The display driver is chosen when wine starts: it starts again with the null one.
"$wineserver" -k >/dev/null 2>&1
# Wine now and then fails to lay out a new process ("failed to map the shared user data") and
# starts nothing: the program never ran, so it is started again, at most three times.
tries=0
while :; do
    "$wine" "$@" -o "$WINEPREFIX/report.txt,txt" 2>"$WINEPREFIX/errors.txt"
    status=$?
    cat "$WINEPREFIX/errors.txt" >&2
    if [ ! -f "$WINEPREFIX/report.txt" ] && [ "$tries" -lt 3 ] &&
        grep -q "failed to map the shared user data" "$WINEPREFIX/errors.txt"; then
        tries=$((tries + 1))
        echo "wine started nothing: starting $1 again" >&2
        continue
    fi
    break
done
if [ -f "$WINEPREFIX/report.txt" ]; then
    cat "$WINEPREFIX/report.txt"
else
    echo "FAIL: $1 wrote no report under wine (exit status $status)"
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
