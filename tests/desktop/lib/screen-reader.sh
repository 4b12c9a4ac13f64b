# Sourced by the desktop tests that listen as a screen reader user does: the
# accessibility bus (accessibility-bus.sh) and Orca 43 with its debug log,
# where it writes every phrase it speaks ("SPEECH OUTPUT: '…'") whether or
# not a voice can be heard. HOME and the XDG folders are the test's own, so
# that Orca keeps its settings there, for root and any other user alike.
. "$(dirname "${BASH_SOURCE[0]}")/accessibility-bus.sh"
orca_pid=""
cleanup_more() {
    # Orca takes a moment to end, and a second one of the same user would
    # refuse to start: the next test waits for this one to be gone.
    if [ -n "$orca_pid" ] && kill "$orca_pid" 2>/dev/null; then
        for _ in $(seq 50); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$orca_pid" 2>/dev/null
    fi
    stop_accessibility_bus
}

screen_reader_missing() {
    [ -x "$launcher" ] && command -v dbus-daemon >/dev/null && command -v orca >/dev/null \
        && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null && return 1
    echo "at-spi2-core, dbus-daemon, orca or python3-pyatspi is missing: run tools/install-deps.sh test"
    return 0
}

# The test's own home and folders, then the buses.
start_listening_session() {
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
    export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    start_accessibility_bus
}

# Starts Orca, logging to $work/orca.log, and waits until it has spoken.
# There is no sound device: speech-dispatcher would abort for want of one, and
# Orca wait for it. The spawn command Orca's speech client runs is made one
# that refuses at once, so that Orca goes on without a voice, logging what it
# would say.
start_orca() {
    # Orca refuses to start beside another of the same user; one that a test
    # before this one is ending is waited for.
    for _ in $(seq 100); do pgrep -u "$(id -u)" -x orca >/dev/null || break; sleep 0.1; done
    SPEECHD_CMD=/bin/false /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/orca-logged.py" "$work/orca.log" \
        >"$work/orca.out" 2>&1 &
    orca_pid=$!
    for _ in $(seq 100); do
        grep -aq "SPEECH OUTPUT: 'Screen reader on" "$work/orca.log" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "Orca did not start: $(tail -5 "$work/orca.out")"
    return 1
}

# What Orca has spoken so far, one phrase a line, without the keys it echoes
# (a key's name and a blank).
spoken() {
    sed -n "s/^[0-9:.]* - SPEECH OUTPUT: '\(.*\)' *{.*$/\1/p; t; s/^[0-9:.]* - SPEECH OUTPUT: '\(.*\)$/\1/p" "$work/orca.log" \
        | grep -av ' $' | grep -av "^[^ ]* $"
}
# Marks the log, then says what was spoken since the last mark.
mark() { spoken_before=$(spoken | wc -l); }
said() { spoken | tail -n +$((spoken_before + 1)); }
# Whether the phrases spoken since the mark hold the fixed text, waiting a
# few seconds for Orca to say it.
heard() {
    for _ in $(seq 50); do
        said | grep -aqF -- "$1" && return 0
        sleep 0.1
    done
    return 1
}
# The same for a whole phrase.
heard_phrase() {
    for _ in $(seq 50); do
        said | grep -aqxF -- "$1" && return 0
        sleep 0.1
    done
    return 1
}
