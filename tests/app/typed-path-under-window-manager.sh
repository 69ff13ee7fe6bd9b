#!/usr/bin/env bash
# The player's way through Load under a window manager, with real X input:
# type the savegame's full path into the open dialog's file name box, wait for
# the completion list, press Enter; then click the Thief's Strength, select
# it with Ctrl+A, type 50 and click Save. The 50 must be brought down to 23
# before the file is written: the demo's Thief has a Strength of 11, so the
# file grows by 12 blocks of 27 bytes, not 39.
#
# Usage: typed-path-under-window-manager.sh EDITOR DEMO.sav
# Runs itself on a display of its own (xvfb-run) with openbox on it. Every
# wait is for something to happen, bounded only as a guard against a hang.
set -euo pipefail
[[ -z "${TRACE:-}" ]] || { PS4='+ $(date +%S.%N) '; set -x; }

if [[ "${1:-}" != --inside ]]; then
    # The free display is looked for from a number of this run's own, so that
    # runs started at the same moment (by other tests, other builds) do not
    # race for the same one.
    exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1024x768x24 -dpi 96" "$0" --inside "$@"
fi
editor=$(realpath "$2")
demo=$(realpath "$3")
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in openbox editor; do
        [[ -s "$work/$log.log" ]] && sed "s/^/$log: /" "$work/$log.log" >&2
    done
    exit 1
}

# Runs the command until it succeeds; gives up after a minute.
waitFor() {
    local what=$1
    shift
    local deadline=$((SECONDS + 60))
    until "$@"; do
        ((SECONDS < deadline)) || fail "gave up waiting for $what"
        sleep 0.05
    done
}

# The one window of the editor's process whose name matches, once mapped.
# (A search can fail on its own when a window goes while it looks.)
found=
windowNamed() {
    found=$(xdotool search --all --onlyvisible --pid "$editorPid" --name "$1" 2>/dev/null | head -n 1)
    [[ -n "$found" ]]
}

visibleWindows() {
    xdotool search --onlyvisible --pid "$editorPid" 2>/dev/null | wc -l
}

windowManagerRuns() {
    kill -0 "$openboxPid" 2>/dev/null || fail "openbox ended"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

completionListShows() {
    (($(visibleWindows) > shown))
}

fileChanged() {
    [[ $(stat -c %s "$savegame") != "$before" ]]
}

savegame=$work/SAVE4.sav
cp "$demo" "$savegame"
before=$(stat -c %s "$savegame")

openbox --sm-disable >"$work/openbox.log" 2>&1 &
openboxPid=$!
pids+=("$openboxPid")
waitFor "the window manager" windowManagerRuns

# No registry: the dialog opens in the current folder.
cd "$work"
# In a sanitizer build: libxkbcommon-x11, which the X platform loads, hands
# strndup a buffer without a final NUL, which strndup may be given but the
# strict string check takes for an overflow.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
WINEPREFIX=$work QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$editor" >"$work/editor.log" 2>&1 &
editorPid=$!
pids+=("$editorPid")
waitFor "the editor's window" windowNamed '^Duskmoor - CharacterEditor$'
main=$found
xdotool windowactivate --sync "$main"

# Load: the button's middle, in the window's own pixels.
xdotool mousemove --window "$main" 75 320 click 1
waitFor "the open dialog" windowNamed '^Open savegame[.][.][.]$'
dialog=$found
xdotool windowactivate --sync "$dialog"
shown=$(visibleWindows)
xdotool type --delay 20 "$savegame"
waitFor "the completion list" completionListShows
xdotool key Return
waitFor "the savegame's title in the caption" windowNamed '^Duskmoor - Im Moor'

# The Thief's page shows; his Strength field, clicked twice as a player who
# saw no focus after the first click would.
xdotool mousemove --window "$main" 240 162 click 1 click 1
xdotool key ctrl+a
xdotool type 50
xdotool mousemove --window "$main" 199 320 click 1
waitFor "the save" fileChanged
after=$(stat -c %s "$savegame")
grown=$(( (after - before) / 27 ))
[[ $grown -eq 12 ]] || fail "the file grew by $grown blocks of 27 bytes; 12 were expected (Strength 11 -> 23)"
echo "PASS: the typed 50 was brought down to 23 before the save"
