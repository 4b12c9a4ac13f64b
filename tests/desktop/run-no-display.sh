#!/bin/bash
# Without a graphical session the program says that it needs one and exits
# with 1; --help and --version still answer.
set -u

exe=$(readlink -f "$1")
. "$(dirname "$0")/session.sh"

no_session() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

# name | arguments | exit status | what stdout or stderr must say
while IFS='|' read -r name arguments status saying; do
    # shellcheck disable=SC2086 # the arguments are words
    no_session timeout 20 "$exe" $arguments >"$work/out" 2>&1
    rc=$?
    [ "$rc" -eq "$status" ] && pass "$name: exit status $rc" || fail "$name: exit status $rc, expected $status"
    grep -qF -- "$saying" "$work/out" && pass "$name: says '$saying'" || fail "$name: said $(cat "$work/out")"
    if grep -q 'Reinstalling' "$work/out"; then fail "$name: Qt's advice to reinstall"; fi
done <<'CASES'
no display||1|Hoverlux needs a graphical session, and none could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set).
an unknown platform|-platform nosuch|1|needs a graphical session, and none could be opened (the platform "nosuch" could not be started).
--help|--help|0|Usage:
--version|--version|0|Hoverlux 1.2
CASES

# A display that does not answer: a number no X server has taken, past the
# tests' own range, which the tests beside this one start servers in.
display_range || exit 1
silent=$((last_display + 1))
while [ -e "/tmp/.X$silent-lock" ] || [ -e "/tmp/.X11-unix/X$silent" ]; do silent=$((silent + 1)); done
DISPLAY=:$silent timeout 20 "$exe" >"$work/out" 2>&1
rc=$?
[ "$rc" -eq 1 ] && pass "silent display: exit status 1" || fail "silent display: exit status $rc"
grep -qF "needs a graphical session" "$work/out" && pass "silent display: says so" || fail "silent display: said $(cat "$work/out")"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
