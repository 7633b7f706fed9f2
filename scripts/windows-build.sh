#!/usr/bin/env bash
# Builds the Windows program on Debian: Debian's mingw-w64 cross-compiles Debian's own sources of Qt and of the
# libraries the program links, then the program, its tests and the installer.
#
#   scripts/windows-build.sh [--no-tests] [--no-installer]
#
# Everything built from other projects' sources is kept in one cache folder ($LUMIR_WINDOWS_CACHE, by default
# ~/.cache/lumir-windows), each step behind a stamp, so a second run rebuilds only the program. Qt is the long
# step (about half an hour on two cores). The result:
#   build/windows/dist/Vardo-Lumir/     the program folder: lumir.exe, lumir-cli.exe, DLLs, Qt plugins
#   build/windows/vardo-lumir-setup.exe the installer (NSIS)
#   build/windows/tests/                the test programs, run under Wine by scripts/windows-test.sh
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CACHE=${LUMIR_WINDOWS_CACHE:-$HOME/.cache/lumir-windows}
PREFIX=$CACHE/prefix
SRC=$CACHE/src
WORK=$CACHE/build
STAMPS=$CACHE/stamps
OUT=$ROOT/build/windows
TRIPLE=x86_64-w64-mingw32
TOOLCHAIN=$ROOT/packaging/windows/mingw-w64.cmake
JOBS=${JOBS:-$(nproc)}
WITH_TESTS=ON
WITH_INSTALLER=1
for arg in "$@"; do
    case $arg in
        --no-tests) WITH_TESTS=OFF ;;
        --no-installer) WITH_INSTALLER=0 ;;
        *) echo "usage: $0 [--no-tests] [--no-installer]" >&2; exit 2 ;;
    esac
done
export LUMIR_WINDOWS_PREFIX=$PREFIX
# apt waits for another apt (an unattended upgrade) to let go of its lock instead of failing at once.
APT=(apt-get -o DPkg::Lock::Timeout=600)

say() { printf '== %s (%s)\n' "$*" "$(date +%H:%M:%S)"; }
done_step() { [[ -f $STAMPS/$1 ]]; }
mark_step() { touch "$STAMPS/$1"; }

# --- Debian packages: the cross compiler, Wine to run the result, NSIS for the installer, and source entries.
packages() {
    # The project's own build dependencies first: the host Qt tools, lrelease, the native build windows-test.sh
    # compares with, Xvfb, openpyxl and MariaDB.
    # shellcheck source=scripts/deps.sh
    source "$ROOT/scripts/deps.sh"
    lumir_install_deps
    local need=() update=0
    for p in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev \
             wine64 nsis tcl autoconf automake libtool googletest; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
    done
    # The sources built must be those of the installed packages, which come from the security suite too: a
    # source entry without it unpacks older versions than the ones installed.
    local codename list=/etc/apt/sources.list.d/lumir-debian-src.sources want others
    # shellcheck disable=SC1091
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    want=$(printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
        "Suites: $codename $codename-updates" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "" \
        "Types: deb-src" "URIs: http://deb.debian.org/debian-security" "Suites: $codename-security" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg")
    others=$(grep -rls '^Types: deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/ | grep -vxF "$list" || true)
    if [[ -n $others ]]; then
        # The machine's own source entries are used as they are; without the security suite they are older.
        # shellcheck disable=SC2086
        grep -qs -- "-security" $others ||
            echo "warning: the source entries in $others lack $codename-security; the sources may be older than the packages" >&2
    elif [[ $(cat "$list" 2>/dev/null) != "$want" ]]; then
        echo "$want" > "$list"
        update=1
    fi
    if ((${#need[@]} || update)); then
        say "Debian packages: ${need[*]:-} (and the source index)"
        "${APT[@]}" update -qq
        ((${#need[@]} == 0)) || DEBIAN_FRONTEND=noninteractive "${APT[@]}" install -y -qq "${need[@]}" >/dev/null
    fi
}

# Unpacks Debian's source package NAME into $SRC (with Debian's patches applied) once.
debian_source() {
    local name=$1 dir
    dir=$(find "$SRC" -maxdepth 1 -type d -name "$2" | head -1)
    if [[ -z $dir ]]; then
        # The newest version first; a mirror that has dropped it (a security update's source moves on) leaves
        # the older versions the index still names.
        local version
        for version in "" $(apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV); do
            (cd "$SRC" && apt-get source -qq "$name${version:+=$version}" >/dev/null 2>&1) && break
        done
        dir=$(find "$SRC" -maxdepth 1 -type d -name "$2" | head -1)
    fi
    [[ -n $dir ]] || { echo "no source of $name" >&2; exit 2; }
    echo "$dir"
}

# --- zlib comes built from Debian (libz-mingw-w64-dev); copy its DLL beside the others.
zlib() {
    cp -u /usr/$TRIPLE/lib/zlib1.dll "$PREFIX/bin/"
}

# --- SQLite as one shared DLL: Qt's SQLite driver and the program's own calls on its handle must share it.
sqlite() {
    done_step sqlite && return
    say "SQLite"
    local src; src=$(debian_source sqlite3 'sqlite3-*')
    local b=$WORK/sqlite && rm -rf "$b" && mkdir -p "$b"
    # The amalgamation is generated with the build machine's compiler, then compiled for Windows.
    (cd "$b" && "$src/configure" -q >/dev/null && make -s sqlite3.c >/dev/null)
    $TRIPLE-gcc-posix -O2 -shared -o "$b/sqlite3.dll" "$b/sqlite3.c" \
        -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_UNLOCK_NOTIFY \
        -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_SECURE_DELETE \
        "-DSQLITE_API=__declspec(dllexport)" -Wl,--out-implib,"$PREFIX/lib/libsqlite3.dll.a"
    cp "$b/sqlite3.dll" "$PREFIX/bin/"
    cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$PREFIX/include/"
    mark_step sqlite
}

# --- MariaDB Connector/C, the libmariadb folder of Debian's mariadb source. Its authentication plugins are
# built into the DLL, so a Windows machine finds them without a plugin folder.
connector() {
    done_step connector && return
    say "MariaDB Connector/C"
    local tarball; tarball=$(ls "$SRC"/mariadb_*.orig.tar.gz 2>/dev/null | head -1 || true)
    if [[ -z $tarball ]]; then
        (cd "$SRC" && apt-get source -qq --download-only mariadb >/dev/null 2>&1)
        tarball=$(ls "$SRC"/mariadb_*.orig.tar.gz | head -1)
    fi
    local top; top=$(basename "$tarball" .orig.tar.gz); top=${top/_/-}
    [[ -d $SRC/$top/libmariadb ]] || tar xzf "$tarball" -C "$SRC" "$top/libmariadb"
    local b=$WORK/connector && rm -rf "$b"
    cmake -S "$SRC/$top/libmariadb" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_EXTERNAL_ZLIB=ON -DWITH_SSL=SCHANNEL \
        -DCLIENT_PLUGIN_DIALOG=STATIC -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC \
        -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=STATIC -DCLIENT_PLUGIN_SHA256_PASSWORD=STATIC \
        -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=STATIC -DCLIENT_PLUGIN_AUTH_GSSAPI_CLIENT=OFF \
        -DCLIENT_PLUGIN_REMOTE_IO=OFF >"$b.log" 2>&1 || { tail -30 "$b.log"; exit 2; }
    cmake --build "$b" --parallel "$JOBS" >>"$b.log" 2>&1 || { tail -30 "$b.log"; exit 2; }
    cmake --install "$b" >>"$b.log" 2>&1
    # Connector/C installs under lib/mariadb and include/mariadb; the DLL goes beside the others.
    find "$PREFIX/lib/mariadb" -name 'libmariadb.dll' -exec cp {} "$PREFIX/bin/" \;
    # On Windows it writes no pkg-config file; the program's build looks for one.
    mkdir -p "$PREFIX/lib/pkgconfig"
    local implib version
    implib=$(cd "$PREFIX/lib/mariadb" && ls -- *mariadb.dll.a | head -1)
    implib=${implib#lib}
    version=$(grep -m1 -o 'MARIADB_PACKAGE_VERSION "[^"]*' "$PREFIX/include/mariadb/mariadb_version.h" | cut -d'"' -f2)
    printf '%s\n' "Name: libmariadb" "Description: MariaDB Connector/C" "Version: $version" \
        "Libs: -L$PREFIX/lib/mariadb -l${implib%.dll.a}" "Cflags: -I$PREFIX/include/mariadb" > "$PREFIX/lib/pkgconfig/libmariadb.pc"
    mark_step connector
}

# --- Qt: Core, Gui, Widgets, Sql (SQLite, ODBC, MySQL), Network and Test. The host tools (moc, rcc, uic,
# lrelease) are Debian's own of the same version. TLS through Windows' own Schannel: a client that works through
# the service speaks HTTPS without an OpenSSL of its own to ship and keep patched. (The stamp is named after that
# choice, so a Qt built before it without TLS is built again.)
qt() {
    done_step qt-schannel && return
    say "Qt (the long step)"
    local src; src=$(debian_source qt6-base 'qt6-base-*')
    if [[ ! -f $src/.lumir-no-wintab ]]; then
        patch -d "$src" -p1 -s < "$ROOT/packaging/windows/qtbase-no-wintab.patch"
        touch "$src/.lumir-no-wintab"
    fi
    local b=$WORK/qt
    local mariadb_lib; mariadb_lib=$(find "$PREFIX/lib/mariadb" -name '*mariadb.dll.a' | head -1)
    cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=ON \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_dbus=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF \
        -DFEATURE_sql_db2=OFF -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON -DFEATURE_sql_odbc=ON \
        -DFEATURE_sql_mysql=ON -DMySQL_INCLUDE_DIR="$PREFIX/include/mariadb" -DMySQL_LIBRARY="$mariadb_lib" \
        -DFEATURE_system_zlib=ON -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF \
        >"$b.log" 2>&1 || { tail -40 "$b.log"; exit 2; }
    cmake --build "$b" --parallel "$JOBS" >>"$b.log" 2>&1 || { grep -m5 -B2 -A8 'error' "$b.log"; exit 2; }
    cmake --install "$b" >>"$b.log" 2>&1
    mark_step qt-schannel
}

# --- libsodium (autotools).
sodium() {
    done_step sodium && return
    say "libsodium"
    local src; src=$(debian_source libsodium 'libsodium-*')
    local b=$WORK/sodium && rm -rf "$b" && mkdir -p "$b"
    # Debian's source is the release tag without the generated configure script.
    [[ -x $src/configure ]] || (cd "$src" && autoreconf -fi >/dev/null 2>&1)
    (cd "$b" && "$src/configure" -q --host=$TRIPLE CC=$TRIPLE-gcc-posix --prefix="$PREFIX" \
        --disable-static --enable-shared >/dev/null && make -s -j"$JOBS" >/dev/null 2>&1 && make -s install >/dev/null)
    mark_step sodium
}

# --- libxlsxwriter with its own minizip and our zlib.
xlsxwriter() {
    done_step xlsxwriter && return
    say "libxlsxwriter"
    local src; src=$(debian_source libxlsxwriter 'libxlsxwriter-*')
    # Built with MinGW it would open files through the ANSI code page, which has no Ө or Ү: the patch makes
    # it open the workbook and its temporary files by their UTF-8 names through the wide-character calls.
    if [[ ! -f $src/.lumir-wide-paths ]]; then
        patch -d "$src" -p1 -s < "$ROOT/packaging/windows/libxlsxwriter-wide-paths.patch"
        touch "$src/.lumir-wide-paths"
    fi
    local b=$WORK/xlsxwriter && rm -rf "$b"
    cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=ON -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF \
        -DBUILD_EXAMPLES=OFF >"$b.log" 2>&1 || { tail -30 "$b.log"; exit 2; }
    cmake --build "$b" --parallel "$JOBS" >>"$b.log" 2>&1 || { tail -30 "$b.log"; exit 2; }
    cmake --install "$b" >>"$b.log" 2>&1
    mark_step xlsxwriter
}

# --- GoogleTest, from Debian's googletest sources, for the tests.
gtest() {
    done_step gtest && return
    say "GoogleTest"
    local b=$WORK/gtest && rm -rf "$b"
    cmake -S /usr/src/googletest -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_GMOCK=OFF >"$b.log" 2>&1 || { tail -30 "$b.log"; exit 2; }
    cmake --build "$b" --parallel "$JOBS" >>"$b.log" 2>&1 && cmake --install "$b" >>"$b.log" 2>&1
    mark_step gtest
}

# --- The program itself, and with it the tests: ctest in build/windows runs them through Wine.
program() {
    say "the program"
    local b=$OUT/build
    cmake -S "$ROOT" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$PREFIX" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/windows-run.sh" -DLUMIR_BUILD_TESTS=$WITH_TESTS \
        >"$b.log" 2>&1 || { tail -40 "$b.log"; exit 2; }
    cmake --build "$b" --parallel "$JOBS" >>"$b.log" 2>&1 || { grep -m8 -A6 'error' "$b.log"; exit 2; }
}

# The DLLs every Windows has (in its system folder), which a program folder never carries. A DLL imported by
# the program, Qt or a library that is neither ours, nor the compiler's runtime, nor one of these fails the
# build: left out of the folder it would stop the program from starting on a user's machine.
WINDOWS_DLLS=" advapi32 authz bcrypt cfgmgr32 comctl32 comdlg32 crypt32 d2d1 d3d9 d3d11 d3d12 d3dcompiler_47 dbghelp
 dnsapi dwmapi dwrite dxgi gdi32 gdiplus hid imm32 iphlpapi kernel32 kernelbase mpr msimg32 msvcrt ncrypt netapi32
 normaliz ntdll odbc32 ole32 oleacc oleaut32 opengl32 powrprof psapi rpcrt4 secur32 setupapi shcore shell32 shlwapi
 sspicli ucrtbase user32 userenv usp10 uxtheme version winhttp wininet winmm winspool wldap32 ws2_32 wtsapi32 "
windows_dll() {
    local name=${1,,}
    name=${name%.dll}
    name=${name%.drv}
    # The API sets (api-ms-win-crt-*, ext-ms-*) are names Windows itself resolves.
    # The list runs over several lines: a name at a line's end is followed by a line break, not a space.
    local list=" ${WINDOWS_DLLS//$'\n'/ } "
    [[ $name == api-ms-win-* || $name == ext-ms-* || $list == *" $name "* ]]
}

# Where the imports are looked for: our libraries and Qt, MinGW's libraries and the cross compiler's runtime
# (libstdc++, libgcc_s), asked of the compiler itself once the packages are installed: a list made when the
# script starts is empty on a machine that has no compiler yet.
RUNTIME_DIRS=()
runtime_dirs() {
    local dll path
    RUNTIME_DIRS=("$PREFIX/bin" "/usr/$TRIPLE/lib")
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
        path=$($TRIPLE-g++-posix -print-file-name="$dll")
        [[ -f $path ]] || { echo "the cross compiler has no $dll (is g++-mingw-w64-x86-64-posix installed?)" >&2; exit 2; }
        [[ " ${RUNTIME_DIRS[*]} " == *" $(dirname "$path") "* ]] || RUNTIME_DIRS+=("$(dirname "$path")")
    done
}

# The DLLs a Windows binary imports, copied into dest from RUNTIME_DIRS and followed to the end. An import
# found nowhere and not Windows' own is added to MISSING_IMPORTS ("binary: dll").
OBJDUMP=${OBJDUMP:-$TRIPLE-objdump}
MISSING_IMPORTS=()
copy_imports() {
    local file=$1 dest=$2 dll found dir
    for dll in $("$OBJDUMP" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
        [[ -f $dest/$dll ]] && continue
        found=""
        for dir in "${RUNTIME_DIRS[@]}"; do
            [[ -f $dir/$dll ]] && { found=$dir/$dll; break; }
        done
        if [[ -z $found ]]; then
            windows_dll "$dll" || MISSING_IMPORTS+=("$(basename "$file"): $dll")
            continue
        fi
        cp "$found" "$dest/"
        copy_imports "$dest/$dll" "$dest"
    done
}

# Every import of the binaries in the program folder, gathered into it; the build fails on one found nowhere.
gather_imports() {
    local d=$1 f
    runtime_dirs
    MISSING_IMPORTS=()
    for f in "$d"/*.exe "$d"/*/*.dll; do
        [[ -f $f ]] && copy_imports "$f" "$d"
    done
    if ((${#MISSING_IMPORTS[@]})); then
        echo "imports found neither in ${RUNTIME_DIRS[*]} nor among Windows' own DLLs:" >&2
        printf '  %s\n' "${MISSING_IMPORTS[@]}" >&2
        exit 2
    fi
}

# --- The folder users get: the two programs, the DLLs they import and the Qt plugins they load.
dist() {
    say "the program folder"
    local d=$OUT/dist/Vardo-Lumir b=$OUT/build
    rm -rf "$d" && mkdir -p "$d"/{platforms,sqldrivers,styles,imageformats,tls}
    cp "$b/src/gui/lumir.exe" "$b/src/cli/lumir-cli.exe" "$d/"
    cp "$PREFIX/plugins/platforms/qwindows.dll" "$d/platforms/"
    # The TLS backend Qt Network loads at run time; without it the service cannot be reached.
    cp "$PREFIX/plugins/tls/qschannelbackend.dll" "$d/tls/"
    cp "$PREFIX"/plugins/sqldrivers/{qsqlite,qsqlodbc,qsqlmysql}.dll "$d/sqldrivers/"
    cp "$PREFIX"/plugins/styles/*.dll "$d/styles/" 2>/dev/null || rmdir "$d/styles"
    cp "$PREFIX"/plugins/imageformats/{qico,qjpeg,qgif}.dll "$d/imageformats/" 2>/dev/null || true
    gather_imports "$d"
    $TRIPLE-strip --strip-unneeded "$d"/*.exe "$d"/*.dll "$d"/*/*.dll
    cp "$ROOT/README.md" "$d/README.md"
}

# --- The installer, and beside it the list of files its uninstaller removes (nothing else).
installer() {
    say "the installer"
    local d=$OUT/dist/Vardo-Lumir list=$OUT/uninstall-files.nsh version
    version=$(sed -n 's/^project(VardoLumir VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
    (cd "$d" && find . -type f | sed 's|^\./||; s|/|\\|g' | sort | sed 's|^|    Delete "$INSTDIR\\|; s|$|"|'
     cd "$d" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g' | sed 's|^|    RMDir "$INSTDIR\\|; s|$|"|') > "$list"
    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DDIST="$d" -DFILELIST="$list" \
        -DOUTFILE="$OUT/vardo-lumir-$version-setup.exe" "$ROOT/packaging/windows/installer.nsi"
}

main() {
    mkdir -p "$PREFIX"/{bin,lib,include} "$SRC" "$WORK" "$STAMPS" "$OUT"
    packages
    zlib
    sqlite
    connector
    qt
    sodium
    xlsxwriter
    [[ $WITH_TESTS == ON ]] && gtest
    program
    dist
    ((WITH_INSTALLER)) && installer
    say "done: $OUT/dist/Vardo-Lumir"
}

# Sourced with LUMIR_WINDOWS_BUILD_FUNCTIONS=1, the script only defines its steps, so that one can be tried
# alone (tests/tools/windows-imports-test.sh tries the gathering of imports).
[[ ${LUMIR_WINDOWS_BUILD_FUNCTIONS:-} == 1 ]] || main
