#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, with the libraries of scripts/windows-build.sh on its path:
#   scripts/windows-run.sh PROGRAM.exe [ARGS...]
# CMake uses it as the emulator of the Windows build, so ctest in build/windows/build runs the tests this way.
# The Wine prefix lives in the build cache and is made on first use.
set -euo pipefail
CACHE=${LUMIR_WINDOWS_CACHE:-$HOME/.cache/lumir-windows}
export WINEPREFIX=${WINEPREFIX:-$CACHE/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi
# Wine takes a Windows path list: Z: is the Linux root.
# The C++ runtime is the cross compiler's (libstdc++, libgcc_s, winpthread).
gcc_runtime=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | head -1)
export WINEPATH="Z:$CACHE/prefix/bin;Z:$gcc_runtime;Z:/usr/x86_64-w64-mingw32/lib;${WINEPATH:-}"
export QT_PLUGIN_PATH="Z:$CACHE/prefix/plugins"
exec wine "$@"
