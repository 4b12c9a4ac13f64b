# Sourced by the Wayland desktop scripts: a headless sway of the script's own,
# in a runtime folder of its own, with a keyboard on its seat. Sets sway_pid
# and keyboard_pid; stop_sway ends both. sway refuses to run as root, so root
# runs it in a user namespace of its own, where it is nobody.
sway_pid=${sway_pid:-}
keyboard_pid=${keyboard_pid:-}

# Starts sway and makes it the program's display; fails when it cannot.
start_sway() {
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    printf 'output HEADLESS-1 resolution 1280x1024\n' >"$work/sway.conf"
    local as_user=()
    [ "$(id -u)" -eq 0 ] && as_user=(unshare --user)
    env -u DISPLAY -u WAYLAND_DISPLAY WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        "${as_user[@]}" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    sway_pid=$!
    for _ in $(seq 50); do
        SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -1)
        socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* 2>/dev/null | grep -v lock | head -1)
        [ -n "$SWAYSOCK" ] && [ -n "$socket" ] && swaymsg -s "$SWAYSOCK" -t get_version >/dev/null 2>&1 && break
        sleep 0.1
    done
    if [ -z "$SWAYSOCK" ] || [ -z "$socket" ]; then
        echo "FAIL: sway did not start: $(cat "$work/sway.log")"
        return 1
    fi
    export SWAYSOCK WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
    unset DISPLAY
    # A headless seat has no keyboard, so no client is ever given one, and the
    # keys of each wtype (a virtual keyboard for as long as it runs) would go
    # nowhere. One that stays gives the seat its keyboard for the session.
    wtype -s 86400000 &
    keyboard_pid=$!
    for _ in $(seq 50); do
        swaymsg -t get_seats | grep -q '"type": "keyboard"' && return 0
        sleep 0.1
    done
    echo "FAIL: the seat got no keyboard"
    return 1
}

stop_sway() {
    [ -n "$keyboard_pid" ] && kill "$keyboard_pid" 2>/dev/null
    [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
    keyboard_pid="" sway_pid=""
}

# The windows of the program as sway sees them, one a line:
# app id | title | floating or tiled | width x height
sway_windows() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node, floating):
    if node.get("pid"):
        print("%s|%s|%s|%dx%d" % (node.get("app_id"), node.get("name"), "floating" if floating else "tiled",
              node["window_rect"]["width"], node["window_rect"]["height"]))
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)
walk(json.load(sys.stdin), False)'
}

# The floating windows from the bottom of the stack to its top, one a line:
# title | focused or not
sway_stack() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("type") == "workspace":
        for child in node.get("floating_nodes", []):
            print("%s|%s" % (child.get("name"), "focused" if child.get("focused") else ""))
    for child in node.get("nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
# The sway id of the window of this title: a window mapped anew gets a new one.
sway_id() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("pid") and node.get("name") == sys.argv[1]:
        print(node["id"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1"
}
# Waits for a window of this title (exact), or for none.
sway_shown() {
    for _ in $(seq 50); do
        sway_stack | grep -qxF -e "$1|" -e "$1|focused" && return 0
        sleep 0.1
    done
    return 1
}
sway_gone() {
    for _ in $(seq 50); do
        sway_stack | grep -qxF -e "$1|" -e "$1|focused" || return 0
        sleep 0.1
    done
    return 1
}
# Waits until the window of this title is on top of the stack and focused.
sway_on_top() {
    for _ in $(seq 50); do
        [ "$(sway_stack | tail -1)" = "$1|focused" ] && return 0
        sleep 0.1
    done
    return 1
}
# Waits until the window of this title has the keyboard.
sway_has_focus() {
    for _ in $(seq 50); do
        sway_stack | grep -qxF "$1|focused" && return 0
        sleep 0.1
    done
    return 1
}
# Focuses the window of this title as a click on it would (sway raises it).
sway_focus() {
    local pattern
    pattern=$(printf '%s' "$1" | sed 's/[][\\.*^$()+?{}|]/\\&/g')
    swaymsg "[title=\"^$pattern\$\"] focus" >/dev/null
}
