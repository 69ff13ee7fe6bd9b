#!/usr/bin/env bash
# What a screen reader hears of the editor: the editor runs on a display of
# its own (Xvfb) inside a D-Bus session of its own, with Qt's AT-SPI bridge
# on, and screen-reader-names.py walks its accessible tree through pyatspi
# as Orca would.
#
# Usage: screen-reader-names.sh EDITOR DEMO.sav
set -euo pipefail
here=$(dirname "$(realpath "$0")")

if [[ "${1:-}" == --session ]]; then
    shift
    editor=$1
    demo=$2
    work=$(mktemp -d)
    pid=
    cleanup() {
        [[ -z "$pid" ]] || kill "$pid" 2>/dev/null || true
        wait 2>/dev/null || true
        rm -rf "$work"
    }
    trap cleanup EXIT
    cp "$demo" "$work/demo.sav"
    # The bridge starts when asked to, whether or not a screen reader runs.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
    unset QT_QPA_PLATFORM
    # In a sanitizer build: libxkbcommon-x11, which the X platform loads,
    # hands strndup a buffer without a final NUL, which strndup may be given
    # but the strict string check takes for an overflow.
    if [[ -n "${ASAN_OPTIONS:-}" ]]; then
        export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
    fi
    "$editor" -platform xcb "$work/demo.sav" >"$work/editor.log" 2>&1 &
    pid=$!
    # pyatspi is Debian's package, for the system's Python.
    if ! "${PYTHON3:-python3}" "$here/screen-reader-names.py"; then
        sed 's/^/editor: /' "$work/editor.log" >&2
        exit 1
    fi
    exit 0
fi

editor=$(realpath "$1")
demo=$(realpath "$2")
# A display of this run's own, and a session bus whose accessibility bus the
# editor and the reader share.
exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1024x768x24 -dpi 96" \
    dbus-run-session -- "$0" --session "$editor" "$demo"
