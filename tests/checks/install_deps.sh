#!/bin/sh
# tools/install-deps.sh against stand-ins for apt-get and sudo, in a PATH of their own:
#  - an ordinary user without sudo is told at once to run it as root, and apt-get never starts;
#  - an update refused because another installation holds the lock is tried again, then the
#    packages are installed;
#  - any other failed update (no network) ends the script at once, without installing.
# Usage: install_deps.sh SOURCE_DIR. Exit status 0 passed, 1 failed, 77 skipped (in CI, with
# CI=true, a failure instead).
set -u

script=$1/tools/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A PATH holding the few tools the script uses, and the stand-ins given.
bin() {
    dir=$work/$1
    mkdir -p "$dir"
    for tool in sh id env mktemp grep cat rm; do
        ln -sf "$(command -v "$tool")" "$dir/$tool"
    done
    # Waiting for the lock takes no time here.
    printf '#!/bin/sh\nexit 0\n' > "$dir/sleep"
    chmod 755 "$dir/sleep"
    echo "$dir"
}

# apt-get stand-in: logs each call; "update" answers with the lines of $work/<dir>/updates, one
# per call ("ok", "lock" or "network"), the last repeated.
apt_get() {
    cat > "$1/apt-get" <<STUB
#!/bin/sh
echo "\$*" >> "$1/calls"
case " \$* " in *" update "*) ;; *) exit 0 ;; esac
n=\$(grep -cw update "$1/calls")
answer=\$(sed -n "\${n}p" "$1/updates")
[ -n "\$answer" ] || answer=\$(tail -n 1 "$1/updates")
case \$answer in
lock) echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2; exit 100 ;;
network) echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Could not resolve 'deb.debian.org'" >&2; exit 100 ;;
esac
exit 0
STUB
    chmod 755 "$1/apt-get"
    ln -sf "$(command -v sed)" "$1/sed"
    ln -sf "$(command -v tail)" "$1/tail"
}

# An ordinary user without sudo.
dir=$(bin nosudo)
apt_get "$dir"
echo ok > "$dir/updates"
if [ "$(id -u)" -eq 0 ]; then
    if ! command -v setpriv > /dev/null; then
        echo "SKIP: setpriv is not installed"
        if [ "${CI:-}" = true ]; then exit 1; fi
        exit 77
    fi
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
    as_user=
fi
cp "$script" "$work/install-deps.sh"
chmod 644 "$work/install-deps.sh"
$as_user env -i PATH="$dir" sh "$work/install-deps.sh" > "$work/out" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "without sudo: exit $status, not 2"
grep -q "sudo is not installed: run it as root" "$work/out" || fail "without sudo: $(cat "$work/out")"
[ ! -e "$dir/calls" ] || fail "without sudo: apt-get ran"

# The lock held twice, then free. The script runs as it would for the user, through sudo.
for case in lock network; do
    dir=$(bin "$case")
    apt_get "$dir"
    printf '#!/bin/sh\nexec "$@"\n' > "$dir/sudo"
    chmod 755 "$dir/sudo"
    if [ "$case" = lock ]; then printf 'lock\nlock\nok\n' > "$dir/updates"; else echo network > "$dir/updates"; fi
    env -i PATH="$dir" sh "$script" --tests > "$work/out" 2>&1
    status=$?
    updates=$(grep -cw update "$dir/calls")
    installs=$(grep -cw install "$dir/calls")
    if [ "$case" = lock ]; then
        [ "$status" -eq 0 ] || fail "lock: exit $status: $(cat "$work/out")"
        [ "$updates" -eq 3 ] || fail "lock: $updates updates, not 3"
        [ "$installs" -eq 1 ] || fail "lock: $installs installs, not 1"
        grep -q "holds the lock" "$work/out" || fail "lock: the wait is not said: $(cat "$work/out")"
    else
        [ "$status" -ne 0 ] || fail "network: exit 0"
        [ "$updates" -eq 1 ] || fail "network: $updates updates, not 1"
        [ "$installs" -eq 0 ] || fail "network: installed"
        grep -q "Could not resolve" "$work/out" || fail "network: apt's error not shown"
    fi
done

[ "$failures" -eq 0 ]
