#!/bin/bash
# Every caption of every window is whole with the fonts the package brings
# (DejaVu and Liberation, nothing else): the captions plugin measures them in
# the real program. With DejaVu alone the known long captions are cut, which
# shows that the measure sees a cut caption.
set -u

exe=$(readlink -f "$1")
. "$(dirname "$0")/session.sh"

plugins=${HOVERLUX_TEST_PLUGINS:-}
if [ -z "$plugins" ] || [ ! -e "$plugins/generic/libhoverlux_test_captions.so" ]; then
    fail "the captions plugin is missing from '$plugins'"
    exit 1
fi

start_display || exit 1

# A fontconfig of the given font folders alone; prints its families.
font_set() {
    local name=$1 dir
    shift
    mkdir -p "$work/fonts-$name/cache"
    {
        echo '<?xml version="1.0"?>'
        echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
        echo '<fontconfig>'
        for dir in "$@"; do echo "  <dir>$dir</dir>"; done
        echo "  <cachedir>$work/fonts-$name/cache</cachedir>"
        echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
        echo '</fontconfig>'
    } >"$work/fonts-$name/fonts.conf"
    FONTCONFIG_FILE=$work/fonts-$name/fonts.conf fc-list : family | sort -u | paste -sd, -
}

# Runs the program with a font set and leaves the measured captions in
# $work/captions-NAME.
measure() {
    local name=$1 report=$work/captions-$1
    start_app env FONTCONFIG_FILE="$work/fonts-$name/fonts.conf" QT_PLUGIN_PATH="$plugins" \
        QT_QPA_GENERIC_PLUGINS="hoverluxcaptions:$report" "$exe" || return 1
    for _ in $(seq 100); do [ -s "$report" ] && break; sleep 0.1; done
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
    [ -s "$report" ] || { fail "$name: no captions were measured"; cat "$work/app.log"; return 1; }
}

families=$(font_set package /usr/share/fonts/truetype/dejavu /usr/share/fonts/truetype/liberation2)
[[ "$families" == *"Liberation Sans"* && "$families" =~ ^(DejaVu[^,]*|Liberation[^,]*)(,(DejaVu[^,]*|Liberation[^,]*))*$ ]] \
    && pass "the package's font set: $families" || fail "the package's font set holds: $families"
if measure package; then
    report=$work/captions-package
    count=$(wc -l <"$report")
    # The labels and check boxes of the four windows that have them: 15.
    [ "$count" -ge 15 ] && pass "$count captions measured" || fail "only $count captions measured"
    for caption in "Link target:" "Alignment:" "Set onclick image:"; do
        grep -q -P "\t\Q$caption\E\t" "$report" && pass "\"$caption\" is measured" || fail "\"$caption\" is not measured"
    done
    bad=$(awk -F'\t' '$6 != "whole"' "$report")
    [ -z "$bad" ] && pass "every caption is whole with DejaVu and Liberation" || fail "captions not whole: $bad"
fi

families=$(font_set dejavu /usr/share/fonts/truetype/dejavu)
[[ "$families" != *Liberation* && "$families" == *"DejaVu Sans"* ]] \
    && pass "the DejaVu set: $families" || fail "the DejaVu set holds: $families"
if measure dejavu; then
    for caption in "Link target:" "Alignment:"; do
        state=$(awk -F'\t' -v c="$caption" '$3 == c { print $6 }' "$work/captions-dejavu")
        [ -n "$state" ] && [ "$state" != whole ] && pass "with DejaVu alone \"$caption\" is $state" \
            || fail "with DejaVu alone \"$caption\" is '$state'"
    done
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
