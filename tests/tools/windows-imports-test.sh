#!/usr/bin/env bash
# Tries the gathering of a Windows program's DLLs (gather_imports in scripts/windows-build.sh) on small PE
# files made here with the build machine's own binutils, without the cross compiler or Qt:
#   prog.exe imports KERNEL32.dll (Windows' own) and libstdc++-6.dll, which imports libgcc_s_seh-1.dll;
#   odd.exe imports libmystery.dll, which is nowhere.
# The compiler's runtime folder appears only after the script's functions are defined, as on a machine where
# the script installs the compiler itself. Exit status 0 when every check holds, 1 when one fails, 77 (skipped)
# when binutils cannot write PE files.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

ld -V 2>/dev/null | grep -q i386pep || { echo "skipped: ld cannot write PE files (no i386pep)"; exit 77; }
pe_object() { # name, assembly
    printf '%s\n' "$2" >"$1.s"
    as --64 -o "$1.o" "$1.s" && objcopy -O pe-x86-64 "$1.o" "$1.obj"
}
pe_object g $'.text\n.globl g\ng: ret'
pe_object f $'.text\n.globl f\nf: call g\n ret'
pe_object k $'.text\n.globl k\nk: ret'
pe_object y $'.text\n.globl y\ny: ret'
pe_object m $'.text\n.globl start\nstart: call f\n call k\n ret'
pe_object o $'.text\n.globl start\nstart: call y\n ret'
runtime=$work/gcc/12-posix
mkdir -p libs "$runtime" "$work/bin"
ld -m i386pep --shared --entry=0 --export-all-symbols -o libs/libgcc_s_seh-1.dll g.obj
ld -m i386pep --shared --entry=0 --export-all-symbols -o libs/libstdc++-6.dll f.obj libs/libgcc_s_seh-1.dll
ld -m i386pep --shared --entry=0 --export-all-symbols -o libs/KERNEL32.dll k.obj
ld -m i386pep --shared --entry=0 --export-all-symbols -o libs/libmystery.dll y.obj
ld -m i386pep --entry=start -o prog.exe m.obj libs/libstdc++-6.dll libs/KERNEL32.dll
ld -m i386pep --entry=start -o odd.exe o.obj libs/libmystery.dll

# A stand-in for the cross compiler: it names its runtime's DLLs as g++ -print-file-name does (the bare
# name when it has no such file).
cat >"$work/bin/x86_64-w64-mingw32-g++-posix" <<EOF
#!/bin/sh
name=\${1#-print-file-name=}
if [ -f "$runtime/\$name" ]; then echo "$runtime/\$name"; else echo "\$name"; fi
EOF
chmod +x "$work/bin/x86_64-w64-mingw32-g++-posix"
export PATH=$work/bin:$PATH

failed=0
expect() { if eval "$2"; then echo "ok       $1"; else echo "FAILS    $1"; failed=1; fi; }

# The functions of the build script, defined before the runtime is there.
run_gather() { # folder with the binaries; prints the script's complaint on standard error
    local folder=$1
    (
        set -- # the script reads its own arguments
        export LUMIR_WINDOWS_CACHE=$work/cache LUMIR_WINDOWS_BUILD_FUNCTIONS=1 OBJDUMP=objdump
        # shellcheck source=scripts/windows-build.sh
        source "$ROOT/scripts/windows-build.sh"
        [[ -n ${STAGE_RUNTIME:-} ]] && cp libs/libstdc++-6.dll libs/libgcc_s_seh-1.dll "$runtime/"
        gather_imports "$folder"
    )
}

mkdir -p dist/platforms
cp prog.exe dist/
STAGE_RUNTIME=1 run_gather dist 2>gather.err && status=0 || status=$?
expect "the runtime installed after the script started is found" '[[ $status == 0 ]]'
expect "libstdc++-6.dll and, through it, libgcc_s_seh-1.dll are in the folder" \
    '[[ -f dist/libstdc++-6.dll && -f dist/libgcc_s_seh-1.dll ]]'
expect "Windows' own KERNEL32.dll is not copied" '[[ ! -e dist/KERNEL32.dll ]]'

rm -f "$runtime"/*.dll
mkdir -p nocompiler && cp prog.exe nocompiler/
run_gather nocompiler 2>nocompiler.err && status=0 || status=$?
expect "a compiler without its runtime fails the build" \
    '[[ $status == 2 ]] && grep -q "libstdc++-6.dll" nocompiler.err'

mkdir -p odd && cp odd.exe odd/
STAGE_RUNTIME=1 run_gather odd 2>odd.err && status=0 || status=$?
expect "an import found nowhere fails the build and is named" \
    '[[ $status == 2 ]] && grep -qx "  odd.exe: libmystery.dll" odd.err'
((failed == 0)) || { echo "--- gather.err"; cat gather.err; echo "--- odd.err"; cat odd.err; }
exit $failed
