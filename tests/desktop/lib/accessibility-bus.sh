# Sourced by the desktop tests that read the program over AT-SPI: a session
# bus of the test's own with the accessibility bus that Debian's at-spi2-core
# launcher starts on it. stop_accessibility_bus ends both.
launcher=/usr/libexec/at-spi-bus-launcher
bus_pid=""
launcher_pid=""

stop_accessibility_bus() {
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    launcher_pid="" bus_pid=""
}

start_accessibility_bus() {
    # Its socket goes under /tmp, short whatever the work folder's path.
    dbus-daemon --session --nofork --address=unix:tmpdir=/tmp --print-address=3 3>"$work/bus-address" 2>"$work/bus.log" &
    bus_pid=$!
    for _ in $(seq 50); do [ -s "$work/bus-address" ] && break; sleep 0.1; done
    export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus-address")
    unset AT_SPI_BUS_ADDRESS
    "$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
    launcher_pid=$!
    # Asked without activating it, so that the bus starts no launcher of its own.
    for _ in $(seq 50); do
        gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true && return 0
        sleep 0.1
    done
    fail "the accessibility bus did not start: $(cat "$work/launcher.log")"
    return 1
}
