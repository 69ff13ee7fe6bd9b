#!/usr/bin/env bash
# What the screen reader Orca speaks of the editor: the editor and Orca run
# on a display of their own (Xvfb, under openbox) inside a D-Bus session of
# their own, and screen-reader-speech.py presses keys with xdotool and reads
# what Orca said from its debug log.
#
# Usage: screen-reader-speech.sh EDITOR DUSKMOOR-SAVE DEMO.sav [SCRIPT.py]
# SCRIPT.py, in this folder, presses the keys and reads the log
# (screen-reader-speech.py unless named).
set -euo pipefail
here=$(dirname "$(realpath "$0")")

if [[ "${1:-}" == --session ]]; then
    shift
    editor=$1
    save=$2
    demo=$3
    script=$4
    work=$(mktemp -d)
    pids=()
    cleanup() {
        # Orca may not heed a plain kill while it waits on the bus.
        for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
        wait 2>/dev/null || true
        rm -rf "$work"
    }
    trap cleanup EXIT
    cp "$demo" "$work/demo.sav"
    # Orca's settings, and everything it and the desktop's libraries keep,
    # in this run's own folders; English throughout.
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
        XDG_RUNTIME_DIR=$work/run
    export LANGUAGE=
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/orca-settings"
    chmod 700 "$XDG_RUNTIME_DIR"
    # Orca starts only where the desktop says accessibility is on.
    gsettings set org.gnome.desktop.interface toolkit-accessibility true
    # Orca writes its log in blocks, so that what it said of the last key may
    # wait in its buffer for the next; the test reads it line by line.
    mkdir -p "$work/python"
    cat >"$work/python/sitecustomize.py" <<'PYTHON'
import builtins
import os

_open = builtins.open


def _line_by_line(file, mode="r", buffering=-1, *args, **kwargs):
    if file == os.environ.get("DUSKMOOR_ORCA_LOG") and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)


builtins.open = _line_by_line
PYTHON
    DUSKMOOR_ORCA_LOG="$work/orca.log" PYTHONPATH="$work/python" \
        orca --debug-file="$work/orca.log" -u "$work/orca-settings" >"$work/orca.out" 2>&1 &
    pids+=($!)
    # Orca refuses to start beside another Orca of the same user; the test
    # then says so at once rather than waiting for it.
    export DUSKMOOR_ORCA_PID=$!
    openbox >/dev/null 2>&1 &
    pids+=($!)
    # The bridge starts when asked to, whether or not a screen reader runs.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
    unset QT_QPA_PLATFORM
    if [[ -n "${ASAN_OPTIONS:-}" ]]; then
        # libxkbcommon-x11 hands strndup a buffer without a final NUL.
        export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
    fi
    if ! "${PYTHON3:-python3}" "$here/$script" "$work" "$editor" "$save"; then
        sed 's/^/editor: /' "$work/editor.log" >&2 || true
        grep -a "SPEECH OUTPUT" "$work/orca.log" | sed 's/^/orca: /' >&2 || true
        exit 1
    fi
    exit 0
fi

editor=$(realpath "$1")
save=$(realpath "$2")
demo=$(realpath "$3")
script=${4:-screen-reader-speech.py}
exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1024x768x24 -dpi 96" \
    dbus-run-session -- "$0" --session "$editor" "$save" "$demo" "$script"
