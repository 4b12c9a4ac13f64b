#!/bin/bash
# The command line's work loads Qt Core and what it needs, nothing of a window
# system: the loader's own report (LD_DEBUG=files) of every library the
# process opened, linked at start or loaded later, is read for each command.
# Started for a window, the same report names the widgets, which shows that
# the report sees what is loaded later.
set -u

exe=$1
samples=$(dirname "$(readlink -f "$exe")")/samples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

cp "$samples/s1down.gif" "$work/off.gif"
cp "$samples/s1up.gif" "$work/over.gif"
cat >"$work/button.hoverlux" <<'PROJECT'
{"format": "hoverlux-project", "version": 1, "imageName": "Button",
 "primaryPicture": "off.gif", "secondaryPicture": "over.gif", "onClickPicture": null,
 "useSecondaryPicture": true, "useOnClickPicture": false, "linkToUrl": true, "url": "https://example.org/",
 "linkTarget": "_self", "horizontalSpace": "0", "verticalSpace": "0", "border": "0", "alignment": "",
 "useAltText": false, "altText": ""}
PROJECT
mkdir -m 700 "$work/runtime"
export TMPDIR=$work XDG_RUNTIME_DIR=$work/runtime

# Runs the program with the loader reporting; sets status, and libraries to
# every library the loader opened, one a line.
run_reported() {
    rm -f "$work"/ld.*
    env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$@" >"$work/out" 2>"$work/err"
    status=$?
    libraries=$(sed -n 's/^[[:space:]]*[0-9]*:[[:space:]]*file=\([^ ]*\) .*/\1/p' "$work"/ld.* | sort -u)
}

# AVIF's reader and its codecs come in only at an AVIF picture; these projects have none.
codecs='libavif|libdav1d|libaom|librav1e|libSvtAv1|libgav1|libyuv'
window_system='libQt6Gui|libQt6Widgets|libQt6OpenGL|libQt6DBus|libQt6XcbQpa|libX[a-zA-Z0-9]*\.so|libxcb|libxkb|libEGL|libGL|libOpenGL|libwayland|libfontconfig|libfreetype|hoverlux-window'

# name | arguments
while IFS='|' read -r name arguments; do
    # shellcheck disable=SC2086 # the arguments are words
    run_reported env -u QT_QPA_PLATFORM "$exe" $arguments
    [ "$status" -eq 0 ] && pass "$name: exit status 0" || fail "$name: exit status $status: $(cat "$work/err")"
    grep -q 'libQt6Core\.so' <<<"$libraries" && pass "$name: the report names Qt Core" \
        || fail "$name: the loader's report names no Qt Core: $libraries"
    loaded=$(grep -E "$window_system" <<<"$libraries" | tr '\n' ' ')
    [ -z "$loaded" ] && pass "$name: nothing of a window system" || fail "$name: loaded $loaded"
    loaded=$(grep -E "$codecs" <<<"$libraries" | tr '\n' ' ')
    [ -z "$loaded" ] && pass "$name: no AVIF codecs" || fail "$name: loaded $loaded"
done <<CASES
--print-code|--print-code $work/button.hoverlux
--export|--export $work/site $work/button.hoverlux
--export --force|--export $work/site --force $work/button.hoverlux
--help|--help
--version|--version
CASES

# The window, offscreen, ended by SIGTERM once it has started.
run_reported env QT_QPA_PLATFORM=offscreen timeout 3 "$exe"
grep -q 'libQt6Widgets\.so' <<<"$libraries" && pass "the window's run loads the widgets, and the report names them" \
    || fail "the window's run: no widgets in the loader's report: $libraries"

# Without its window module beside it, the program says what it could not load.
mkdir "$work/alone"
cp "$exe" "$work/alone/"
QT_QPA_PLATFORM=offscreen timeout 10 "$work/alone/$(basename "$exe")" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] && pass "no window module: exit status 1" || fail "no window module: exit status $status"
grep -q 'cannot load its windows: .*hoverlux-window\.so' "$work/err" && pass "no window module: says which file" \
    || fail "no window module: said $(cat "$work/err")"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
