#!/bin/bash
# Installs the build into a scratch DESTDIR as `cmake --install` does for a
# package and checks what lands there: every file in the manifest, valid
# desktop entry, AppStream data and manual page, the command line of the
# installed program, and that the installed program starts and finds its
# samples and help through its links.
set -u

exe=$(readlink -f "$1")
build=$(cd "$(dirname "$exe")/.." && pwd)
. "$(dirname "$0")/session.sh"
root=$work/root
prefix=/usr
# The one version, as the build has it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# --- the install and its manifest -------------------------------------------
if ! DESTDIR=$root cmake --install "$build" --prefix $prefix >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install into DESTDIR"
    exit 1
fi
installed=$root$prefix
(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\.||' | sort) >"$work/found"
sed "s|^$root||" "$build/install_manifest.txt" | sort >"$work/listed"
if cmp -s "$work/found" "$work/listed"; then
    pass "install_manifest.txt lists exactly the $(wc -l <"$work/found") installed files and links"
else
    fail "manifest and installed files differ:"
    diff "$work/listed" "$work/found"
fi
for path in bin/hoverlux lib/hoverlux/hoverlux lib/hoverlux/hoverlux-window.so lib/hoverlux/hoverlux-preview-server.so lib/hoverlux/samples/s1down.gif lib/hoverlux/samples/s1up.gif \
    lib/hoverlux/help.html share/applications/org.hoverlux.Hoverlux.desktop \
    share/metainfo/org.hoverlux.Hoverlux.metainfo.xml share/man/man1/hoverlux.1.gz \
    share/icons/hicolor/scalable/apps/org.hoverlux.Hoverlux.svg share/doc/hoverlux/copyright; do
    [ -e "$installed/$path" ] || fail "missing: $path"
done
[ "$(readlink -f "$installed/bin/hoverlux")" = "$installed/lib/hoverlux/hoverlux" ] \
    && pass "bin/hoverlux leads to lib/hoverlux/hoverlux" || fail "bin/hoverlux -> $(readlink "$installed/bin/hoverlux")"
links_relative=1
for link in $(find "$installed" -type l); do
    case $(readlink "$link") in /*) links_relative=0; fail "absolute link $link" ;; esac
done
[ $links_relative = 1 ] && pass "every link is relative, so the tree can move"

# --- desktop entry, icons, AppStream data, manual page ----------------------
desktop=$installed/share/applications/org.hoverlux.Hoverlux.desktop
out=$(desktop-file-validate "$desktop" 2>&1)
if [ $? -eq 0 ] && ! grep -qiE 'error|warning' <<<"$out"; then
    pass "desktop-file-validate: no error or warning"
else
    fail "desktop-file-validate: $out"
fi
grep -qx 'Exec=hoverlux %f' "$desktop" && grep -q '^Categories=.*WebDevelopment;.*Graphics;' "$desktop" \
    && pass "desktop entry starts hoverlux, listed under web development and graphics" || fail "desktop entry: $(cat "$desktop")"
# A file manager finds the project type in the installed tree and offers the entry for it.
grep -qx 'MimeType=application/x-hoverlux-project;' "$desktop" \
    && pass "desktop entry opens project files" || fail "desktop entry's MimeType: $(grep MimeType "$desktop")"
mime=$installed/share/mime
if [ -f "$mime/packages/org.hoverlux.Hoverlux.xml" ] && update-mime-database "$mime" >"$work/mime.log" 2>&1; then
    : >"$work/x.hoverlux"
    type=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_HOME="$work/no-data" XDG_DATA_DIRS="$installed/share" \
        xdg-mime query filetype "$work/x.hoverlux" 2>&1)
    [ "$type" = "application/x-hoverlux-project" ] && pass "xdg-mime query filetype x.hoverlux: $type" \
        || fail "xdg-mime query filetype x.hoverlux: '$type'"
else
    fail "share/mime/packages/org.hoverlux.Hoverlux.xml missing or refused: $(cat "$work/mime.log" 2>/dev/null)"
fi
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 32 48 64 128 256; do
    png=$installed/share/icons/hicolor/${size}x$size/apps/$icon.png
    got=$(identify -format '%wx%h' "$png" 2>/dev/null)
    [ "$got" = "${size}x$size" ] || fail "icon $png is '$got'"
done
pass "the entry's icon is in the hicolor theme at every size"
metainfo=$installed/share/metainfo/org.hoverlux.Hoverlux.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1)
if [ $? -eq 0 ] && ! grep -qE '^(E|W):' <<<"$out"; then
    pass "appstreamcli validate --no-net: no error or warning"
else
    fail "appstreamcli validate: $out"
fi
grep -q '<launchable type="desktop-id">org.hoverlux.Hoverlux.desktop</launchable>' "$metainfo" \
    && grep -q "<release version=\"$version\"" "$metainfo" \
    && pass "AppStream data launches the installed entry and names release $version" || fail "metainfo content"
man=$installed/share/man/man1/hoverlux.1.gz
warnings=$(man --warnings -E UTF-8 -l "$man" 2>&1 >/dev/null)
page=$(MANWIDTH=80 man -E UTF-8 -l "$man" 2>/dev/null)
if [ -z "$warnings" ] && grep -q 'hoverlux - build image rollovers' <<<"$page" && grep -q -- '--version' <<<"$page" \
    && grep -q "^Hoverlux $version " <<<"$page"; then
    pass "manual page renders without warnings, for Hoverlux $version"
else
    fail "manual page: $warnings"
fi

# --- the installed binary ---------------------------------------------------
real=$installed/lib/hoverlux/hoverlux
module=$installed/lib/hoverlux/hoverlux-preview-server.so
windows=$installed/lib/hoverlux/hoverlux-window.so
for binary in "$real" "$windows" "$module"; do
    name=${binary#$installed/}
    dynamic=$(readelf -d "$binary")
    grep -qE 'RPATH|RUNPATH' <<<"$dynamic" && fail "$name has a search path: $(grep PATH <<<"$dynamic")" \
        || pass "$name has no library search path of its own"
    grep -q 'BIND_NOW' <<<"$dynamic" && readelf -lW "$binary" | grep -q GNU_RELRO \
        && pass "$name: full RELRO, bound at start" || fail "$name hardening: $(grep FLAGS <<<"$dynamic")"
    readelf --dyn-syms -W "$binary" | grep -q '__stack_chk_fail' \
        && pass "$name: the stack protector is in" || fail "$name: no __stack_chk_fail: built without -fstack-protector-strong?"
done
grep -q 'PIE' <<<"$(readelf -d "$real")" && pass "the program is position independent" \
    || fail "the program is not PIE: $(readelf -d "$real" | grep FLAGS)"
# The loopback server's libraries come with its module, at the first
# sandboxed preview, not with every start.
needed=$(readelf -d "$real" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -qE 'libmicrohttpd|libQt6Network' <<<"$needed" \
    && fail "the program links the server's libraries: $(tr '\n' ' ' <<<"$needed")" \
    || pass "the program links neither libmicrohttpd nor Qt's network module"
loaded=$(env -u DISPLAY -u WAYLAND_DISPLAY LD_TRACE_LOADED_OBJECTS=1 "$real" 2>&1)
grep -qE 'libmicrohttpd|libQt6Network' <<<"$loaded" \
    && fail "the program loads the server's libraries at start: $(grep -E 'libmicrohttpd|libQt6Network' <<<"$loaded")" \
    || pass "nothing the program loads at start brings in the server's libraries"
# The windows' libraries come with their module, when a window is wanted.
grep -qE 'libQt6Gui|libQt6Widgets|libX|libxcb|libEGL|libGL' <<<"$needed" \
    && fail "the program links a window system's libraries: $(tr '\n' ' ' <<<"$needed")" \
    || pass "the program links nothing of a window system"
readelf -d "$windows" | grep -q 'NEEDED.*libQt6Widgets' \
    && pass "the window module links the widgets" || fail "the window module does not link libQt6Widgets"
exported=$(readelf --dyn-syms -W "$windows" | awk '$5 != "LOCAL" && $7 != "UND" && $4 == "FUNC" { print $8 }')
[ "$exported" = "hoverluxRunWindows" ] && pass "the window module exports its entry alone" \
    || fail "the window module exports: $(tr '\n' ' ' <<<"$exported" | cut -c1-300)"
readelf -d "$module" | grep -q 'NEEDED.*libmicrohttpd' \
    && pass "the module links the HTTP server" || fail "the module does not link libmicrohttpd"
exported=$(readelf --dyn-syms -W "$module" | awk '$5 != "LOCAL" && $7 != "UND" && $4 == "FUNC" { print $8 }')
[ "$exported" = "hoverlux_create_preview_server" ] && pass "the module exports its factory alone" \
    || fail "the module exports: $(tr '\n' ' ' <<<"$exported")"
# No binary of the build tree may search an empty entry, that is the current folder.
empty=""
while IFS= read -r file; do
    path=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*R\(UN\)\?PATH.*\[\(.*\)\]/\2/p')
    [ -z "$path" ] && continue
    case ":$path:" in *::*) empty="$empty $file" ;; esac
done < <(find "$build" -type f -perm -u+x)
[ -z "$empty" ] && pass "no build-tree binary has an empty library search path entry" || fail "empty entries:$empty"

program=$installed/bin/hoverlux
# Without any display; env execs the program, so that its pid is the one started.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
# Each case: the arguments, the exit code, which stream speaks, and what it says.
while IFS='|' read -r args code stream expected; do
    "${nodisplay[@]}" "$program" $args >"$work/out" 2>"$work/err"
    rc=$?
    if [ "$stream" = out ]; then said=$work/out; quiet=$work/err; else said=$work/err; quiet=$work/out; fi
    if [ "$rc" = "$code" ] && grep -qF -- "$expected" "$said" && [ ! -s "$quiet" ]; then
        pass "hoverlux $args: exit $code, '$expected'"
    else
        fail "hoverlux $args: exit $rc, stdout '$(cat "$work/out")', stderr '$(cat "$work/err")'"
    fi
done <<CASES
--help|0|out|-v, --version
-h|0|out|Usage:
--version|0|out|Hoverlux $version
-v|0|out|Hoverlux $version
--bogus|2|err|unknown option '--bogus'
-x --version|2|err|unknown option '-x'
--style=fusion --frobnicate=3|2|err|unknown option '--frobnicate=3'
picture.gif|2|err|unexpected argument 'picture.gif'
CASES
[ "$("${nodisplay[@]}" "$program" --version)" = "Hoverlux $version" ] && pass "--version prints one line" \
    || fail "--version: $("${nodisplay[@]}" "$program" --version)"

stop_app() {
    kill "$app_pid"
    wait "$app_pid"
    local rc=$?
    app_pid=""
    [ $rc -eq 0 ] && pass "$1: ended with exit code 0 on SIGTERM" || fail "$1: exit code $rc"
}

# Qt's own options still reach Qt.
if start_app "${nodisplay[@]}" "$program" -platform offscreen; then
    pass "installed program starts with Qt's -platform option"
    stop_app "-platform offscreen"
fi
if start_app env QT_QPA_PLATFORM=offscreen "$program"; then
    pass "installed program starts offscreen"
    stop_app "offscreen"
fi

# --- samples and help, seen through a real display --------------------------
start_display || exit 1
record_desktop_open
opened_line() { for _ in $(seq 50); do [ "$(wc -l <"$work/opened.log" 2>/dev/null)" -ge "$1" ] && break; sleep 0.1; done
    sed -n "${1}p" "$work/opened.log" 2>/dev/null; }

if start_app env PATH="$work/bin:$PATH" "$program"; then
    wid=$(xdotool search --sync --onlyvisible --name '^Hoverlux 1\.2$' | head -1)
    class=$(xprop -id "$wid" WM_CLASS 2>/dev/null)
    xprop -id "$wid" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (16 x 16)' \
        && pass "the window carries the program's icon" || fail "no 16 x 16 _NET_WM_ICON"
    # The window manager matches the window to the entry by WM_CLASS.
    wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
    grep -q "= \"$wm_class\"," <<<"$class" && pass "WM_CLASS is the entry's StartupWMClass: $class" \
        || fail "$class does not name '$wm_class'"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    menu_height=$((HEIGHT - 266))
    # Preview: 103, 237, 79 x 25 in the client area below the menu bar.
    xdotool mousemove --window "$wid" 142 $((menu_height + 249)) click 1
    page=$private/tmphtm.htm
    opened=$(opened_line 1)
    [ "$opened" = "$page" ] || [ "$opened" = "file://$page" ] || fail "Preview opened '$opened'"
    cmp -s "$private/s1down.gif" "$installed/share/hoverlux/samples/s1down.gif" \
        && cmp -s "$private/s1up.gif" "$installed/share/hoverlux/samples/s1up.gif" \
        && pass "the installed program found its samples" || fail "samples not copied for the preview"
    # Help, then its first item, "Help index".
    xdotool mousemove --window "$wid" 55 10 click 1
    sleep 0.5
    xdotool key Down Return
    help=$(opened_line 2)
    help=${help#file://}
    if [ "$help" = "$installed/lib/hoverlux/help.html" ] && cmp -s "$help" "$installed/share/hoverlux/help.html"; then
        pass "Help index opens the installed help next to the program"
    else
        fail "Help index opened '$help'"
    fi
    stop_app "under Xvfb"
fi

# With a Snap as the default browser, Preview loads the server's module from
# the program's real folder, not from bin/, and the page is served.
xdg=$work/xdg
mkdir -p "$xdg/config" "$xdg/data/applications"
printf '[Default Applications]\nx-scheme-handler/http=firefox_firefox.desktop\n' >"$xdg/config/mimeapps.list"
printf '[Desktop Entry]\nType=Application\nName=Firefox\nExec=/snap/bin/firefox %%u\nX-SnapInstanceName=firefox\n' \
    >"$xdg/data/applications/firefox_firefox.desktop"
rm -f "$work/opened.log"
if start_app env PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$xdg/config" XDG_CONFIG_DIRS="$xdg/none" \
    XDG_DATA_HOME="$xdg/data" XDG_DATA_DIRS="$xdg/none" "$program"; then
    wid=$(xdotool search --sync --onlyvisible --name '^Hoverlux 1\.2$' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove --window "$wid" 142 $((HEIGHT - 266 + 249)) click 1
    opened=$(opened_line 1)
    if [[ "$opened" =~ ^http://127\.0\.0\.1:[0-9]+/[0-9a-f]{32,}/tmphtm\.htm$ ]] && grep -q "$(basename "$module")" "/proc/$app_pid/maps"; then
        pass "a sandboxed preview loads the installed server module and opens $opened"
    else
        fail "sandboxed preview opened '$opened'; log: $(cat "$work/app.log")"
    fi
    stop_app "after a sandboxed preview"
fi

[ "$failures" -eq 0 ] && echo "all checks passed" || echo "$failures check(s) failed"
exit $((failures > 0))
