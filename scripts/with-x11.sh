#!/usr/bin/env bash
# Runs a command on a virtual X display of its own with a window manager, as on a user's desktop: windows
# get activated and focused, and keys pressed with xdotool reach them through the server.
#   scripts/with-x11.sh build/debug/tests/test_keys
set -euo pipefail
if [ -z "${LUMIR_X11_DISPLAY_STARTED:-}" ]; then
    export LUMIR_X11_DISPLAY_STARTED=1
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# The window manager announces itself on the root window once it manages the screen.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || { echo "the window manager did not start" >&2; exit 1; }
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "no window manager" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$@"
