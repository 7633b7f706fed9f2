#!/usr/bin/env bash
# Shows every window on a virtual X display, checks that no text is cut off, and keeps the pictures the
# README shows (docs/*.png). The pictures of all windows stay in the folder it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug --target test_screens
out=$(mktemp -d)
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb LUMIR_SHOTS_DIR="$out" \
    xvfb-run -a -s "-screen 0 1280x800x24" build/debug/tests/test_screens
cp "$out/main.png" docs/main-window.png
cp "$out/login.png" docs/login.png
cp "$out/regions.png" docs/regions.png
cp "$out/entry-errors.png" docs/entry-window.png
cp "$out/form-editor.png" docs/form-editor.png
cp "$out/consolidated.png" docs/consolidated.png
cp "$out/viewer.png" docs/viewer.png
cp "$out/import.png" docs/import.png
cp "$out/server-service.png" docs/service-profile.png
echo "All pictures: $out"
