# Sourced by the Wayland desktop scripts: a headless sway of the script's own,
# in a runtime folder of its own. Sets sway_pid; stopping it is the caller's
# clean-up. sway refuses to run as root, so root runs it in a user namespace
# of its own, where it is nobody.
sway_pid=${sway_pid:-}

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
