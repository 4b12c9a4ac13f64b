#!/bin/bash
# Builds the Debian package from the build tree BUILD as `make package` does
# (cpack, installed under /usr) and checks it: its dependencies, no
# maintainer scripts, and lintian with no warning or error. Every tag lintian
# still shows must be one that README.md lists with its reason.
set -u

build=$1
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" -D CPACK_PACKAGING_INSTALL_PREFIX=/usr \
    >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack did not build the package"
    exit 1
fi
deb=$(ls "$work"/hoverlux_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }

depends=$(field Depends)
[[ ", $depends," == *", fonts-liberation2,"* ]] && pass "Depends on fonts-liberation2" \
    || fail "Depends lacks fonts-liberation2: $depends"
[[ ", $depends," == *", qt6-wayland,"* ]] && pass "Depends on qt6-wayland" \
    || fail "Depends lacks qt6-wayland: $depends"
# The window module uses Qt's private platform-window API.
qt_version=$(qtpaths6 --qt-version)
[[ ", $depends," == *", qt6-base-abi (= $qt_version),"* ]] && pass "Depends on Qt $qt_version's private ABI" \
    || fail "Depends lacks qt6-base-abi (= $qt_version): $depends"
[[ "$depends" =~ libqt6gui6\ \(\>=\ [0-9.]+\) && "$depends" =~ libqt6widgets6 && "$depends" =~ libc6 ]] \
    && pass "Depends holds the libraries' packages" || fail "Depends: $depends"
[[ "$depends" != *qt6-qpa-plugins* ]] && pass "no dependency on qt6-qpa-plugins" || fail "Depends: $depends"
[[ "$(field Recommends)$depends" == *xdg-utils* ]] && pass "xdg-utils is recommended" \
    || fail "xdg-utils is neither recommended nor depended on"

dpkg-deb -e "$deb" "$work/control"
scripts=$(cd "$work/control" && ls preinst postinst prerm postrm config 2>/dev/null)
[ -z "$scripts" ] && pass "no maintainer scripts" || fail "maintainer scripts: $scripts"

lintian -EvI --pedantic "$deb" >"$work/lintian.log" 2>&1
status=$?
# 1 is lintian's answer to an error tag, which the next check names.
[ "$status" -le 1 ] || fail "lintian could not check the package ($status): $(cat "$work/lintian.log")"
bad=$(grep -E '^[EW]: ' "$work/lintian.log")
[ -z "$bad" ] && pass "lintian -EvI --pedantic: no warning or error" || fail "lintian: $bad"
for tag in $(sed -n 's/^[IPX]: hoverlux[^:]*: \([a-z0-9-]*\).*/\1/p' "$work/lintian.log" | sort -u); do
    grep -q -- "\`$tag\`" "$readme" && pass "README.md gives the reason for $tag" \
        || fail "lintian's $tag is not explained in README.md"
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
