#!/usr/bin/env bash
# Tries the Windows build of scripts/windows-build.sh under Wine:
#   1. the same lumir-cli jobs run by the Linux build and by lumir-cli.exe, each in a folder of its own, with
#      standard output, standard error and exit status compared byte for byte (a SQLite file, then MariaDB
#      when scripts/mariadb.sh can start one), and the two exported workbooks read back by openpyxl and compared;
#   2. the cross-built test programs through ctest (the Windows build's emulator is Wine);
#   3. the installer, silently, and its uninstaller;
#   4. the windows drawn by the Windows platform plugin on a virtual X display, as pictures.
#   scripts/windows-test.sh [cli] [ctest] [installer] [pictures]      (all of them without arguments)
# Prints where the pictures and the compared outputs are; exits 1 when anything differs or fails.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WIN=$ROOT/build/windows
RUN=$ROOT/scripts/windows-run.sh
parts=("$@")
((${#parts[@]})) || parts=(cli ctest installer pictures)
wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }
[[ -x $WIN/build/src/cli/lumir-cli.exe ]] || { echo "no Windows build: run scripts/windows-build.sh" >&2; exit 2; }
out=$(mktemp -d /tmp/lumir-windows-test.XXXXXX)
failed=0

# --- 1. CLI jobs, Linux against Windows.
cli_jobs() {
    local label=$1 dsn=$2 native=$3
    local n=$out/$label/linux w=$out/$label/windows
    mkdir -p "$n" "$w"
    local jobs=(
        "--version"
        "calc 2*-(3)"
        "calc 0.1+0.2"
        "calc 1/3*3"
        "calc 1E4000*1E4000"
        "calc 12345678901234567*1"
        "--database $dsn db init"
        "--database $dsn db demo"
        "--database $dsn tour"
        "--database $dsn form list --user erdmin"
        "--database $dsn check --user enkh.elit --form 2"
        "--database $dsn export --user erdmin --form 1 тайлан-Өү.xlsx"
        "--database $dsn workbook show тайлан-Өү.xlsx"
        "--database $dsn import --user erdmin --form 1 тайлан-Өү.xlsx"
        "--database $dsn check --user erdmin --form 1"
        "--database $dsn status --user orkhon --form 1 --summary --csv -"
        "--database $dsn consolidate --user uls --form 1 --xlsx нэгтгэл.xlsx"
        "--database $dsn audit --user uls --form 1"
    )
    local i=0 job
    for job in "${jobs[@]}"; do
        i=$((i + 1))
        # Each side starts from the same state: a MariaDB database is emptied before its own run of db init.
        read -r -a words <<<"$job"
        (cd "$n" && LUMIR_USER_PASSWORD=$(password_of "$job") "$native" "${words[@]}" >"$i.out" 2>"$i.err"; echo $? >"$i.rc")
        (cd "$w" && LUMIR_USER_PASSWORD=$(password_of "$job") "$RUN" "$WIN/build/src/cli/lumir-cli.exe" "${words[@]}" \
            >"$i.out" 2>"$i.err" </dev/null; echo $? >"$i.rc")
        # The only difference allowed: each side names its own folder (Z: is how Wine shows Linux's root).
        local f same=1
        for f in out err rc; do
            sed "s|$n|<folder>|g" "$n/$i.$f" >"$n/$i.$f.seen"
            sed "s|Z:$w|<folder>|g" "$w/$i.$f" >"$w/$i.$f.seen"
            cmp -s "$n/$i.$f.seen" "$w/$i.$f.seen" || same=0
        done
        if ((same)); then
            printf '  same     %s\n' "$job"
        else
            printf '  DIFFERS  %s\n' "$job"; failed=1
            diff <(cat "$n/$i".{out,err,rc}.seen) <(cat "$w/$i".{out,err,rc}.seen) | head -10
        fi
    done
    local book
    for book in тайлан-Өү.xlsx нэгтгэл.xlsx; do
        if [[ -f $n/$book && -f $w/$book ]] &&
            cmp -s <(/usr/bin/python3 "$ROOT/tests/tools/read_xlsx.py" "$n/$book") \
                   <(/usr/bin/python3 "$ROOT/tests/tools/read_xlsx.py" "$w/$book"); then
            printf '  same     %s read back by openpyxl\n' "$book"
        else
            printf '  DIFFERS  %s read back by openpyxl\n' "$book"; failed=1
        fi
    done
}
password_of() {
    case $1 in
        *"--user uls"*) echo Uls-2021 ;;
        *"--user orkhon "*) echo Orkhon-2021 ;;
        *) echo Demo-2021 ;;
    esac
}

if wants cli; then
    cmake --preset debug >/dev/null && cmake --build --preset debug --target lumir-cli >/dev/null || exit 2
    native=$ROOT/build/debug/src/cli/lumir-cli
    export ASAN_OPTIONS=detect_leaks=0
    echo "== lumir-cli, Linux and Windows, on SQLite files"
    cli_jobs sqlite file:lumir.db "$native"
    # shellcheck source=scripts/mariadb.sh
    source "$ROOT/scripts/mariadb.sh"
    unset LUMIR_TEST_MYSQL_DSN
    lumir_mariadb_start >/dev/null 2>&1
    if [[ -n ${LUMIR_TEST_MYSQL_DSN:-} ]]; then
        echo "== lumir-cli, Linux and Windows, on MariaDB"
        mariadb_dsn=${LUMIR_TEST_MYSQL_DSN}
        for side in linux windows; do mkdir -p "$out/mariadb/$side"; done
        # One database for both sides, emptied between them: each side runs all jobs from db init on.
        lumir_mariadb_reset() { mariadb --no-defaults -uroot --socket="$LUMIR_MARIADB_DIR/mysqld.sock" \
            -e "drop database if exists lumirtest; create database lumirtest"; }
        cli_jobs_mariadb() {
            local n=$out/mariadb/linux w=$out/mariadb/windows
            lumir_mariadb_reset
            (cd "$n" && run_all "$native" >"$n/all.txt" 2>&1)
            lumir_mariadb_reset
            (cd "$w" && run_all "$RUN $WIN/build/src/cli/lumir-cli.exe" >"$w/all.txt" 2>&1)
            if cmp -s "$n/all.txt" "$w/all.txt"; then
                echo "  same     all jobs on MariaDB ($(grep -c '^exit ' "$n/all.txt") of them)"
            else
                echo "  DIFFERS  on MariaDB:"; diff "$n/all.txt" "$w/all.txt" | head -20; failed=1
            fi
        }
        run_all() {
            local program=$1 job
            for job in "db init" "db demo" "form list --user erdmin" "check --user enkh.elit --form 2" \
                "export --user erdmin --form 1 тайлан.xlsx" "import --user erdmin --form 1 тайлан.xlsx" \
                "status --user orkhon --form 1 --summary --csv -" "consolidate --user uls --form 1"; do
                read -r -a words <<<"$job"
                echo "== $job"
                LUMIR_USER_PASSWORD=$(password_of "--$job ") $program --database "$mariadb_dsn" "${words[@]}" </dev/null
                echo "exit $?"
            done
        }
        cli_jobs_mariadb
        # A login that needs one of Connector/C's authentication plugins (ed25519), which lumir-cli.exe must
        # find inside libmariadb.dll.
        ed_dsn=${mariadb_dsn/lumirtest@/lumired@}
        mariadb --no-defaults -uroot --socket="$LUMIR_MARIADB_DIR/mysqld.sock" -e "INSTALL SONAME 'auth_ed25519';
            CREATE USER 'lumired'@'127.0.0.1' IDENTIFIED VIA ed25519 USING PASSWORD('ed-pw-1');
            GRANT ALL PRIVILEGES ON lumirtest.* TO 'lumired'@'127.0.0.1';" 2>/dev/null
        if (cd "$out/mariadb/windows" && LUMIR_DB_PASSWORD=ed-pw-1 LUMIR_USER_PASSWORD=Demo-2021 \
                "$RUN" "$WIN/build/src/cli/lumir-cli.exe" --database "$ed_dsn" form list --user erdmin \
                >ed25519.out 2>&1 </dev/null) && grep -q . "$out/mariadb/windows/ed25519.out"; then
            echo "  works    an ed25519 login through Connector/C's built-in plugin"
        else
            echo "  FAILS    an ed25519 login:"; head -5 "$out/mariadb/windows/ed25519.out"; failed=1
        fi
        lumir_mariadb_stop >/dev/null 2>&1 || true
    else
        echo "== MariaDB could not be started: the MariaDB jobs were not run"
        [[ ${CI:-} == true ]] && failed=1
    fi
fi

# --- 2. The test programs under Wine.
if wants ctest; then
    echo "== the test programs under Wine"
    source "$ROOT/scripts/mariadb.sh"
    lumir_mariadb_start >/dev/null 2>&1 || echo "  (no MariaDB: its tests fail or are skipped as on Linux)"
    # Wine needs a display even for the windows Qt keeps hidden (its event dispatcher's among them). Its
    # server and services are started before the tests, on that display: started by the first test, they
    # would keep that test's output open and ctest would wait for them until its time ran out.
    export WINEPREFIX=${WINEPREFIX:-${LUMIR_WINDOWS_CACHE:-$HOME/.cache/lumir-windows}/wine}
    (cd "$WIN/build" && QT_QPA_PLATFORM=offscreen xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        wineserver -k 2>/dev/null; wineserver -p
        "$0" cmd /c exit >/dev/null 2>&1 </dev/null
        ctest --output-on-failure -j2 --timeout 600; status=$?
        wineserver -k; exit $status' "$RUN" >"$out/ctest.txt" 2>&1) || failed=1
    tail -n 40 "$out/ctest.txt"
    lumir_mariadb_stop >/dev/null 2>&1 || true
fi

# --- The installer, silently: the program lands under Program Files with its Start-menu entry and runs
# from there; the uninstaller removes what it installed and leaves a user's database where it was.
# The installed programs run as on a user's machine: Wine's Windows folder and the install folder are all
# they find, not the build's libraries and the compiler's runtime that windows-run.sh puts on the path for
# the tests. Wine's loader errors are kept, so that a DLL the installer lacks is named.
installed_run() {
    env -u WINEPATH -u QT_PLUGIN_PATH WINEDEBUG=-all,err+module WINEDLLOVERRIDES=mscoree,mshtml= \
        WINEPREFIX="${WINEPREFIX:-${LUMIR_WINDOWS_CACHE:-$HOME/.cache/lumir-windows}/wine}" wine "$@"
}
if wants installer; then
    echo "== the installer under Wine"
    setup=$(ls "$WIN"/vardo-lumir-*-setup.exe 2>/dev/null | head -1)
    if [[ -z $setup ]]; then
        echo "  no installer: run scripts/windows-build.sh"; failed=1
    else
        drive=${WINEPREFIX:-${LUMIR_WINDOWS_CACHE:-$HOME/.cache/lumir-windows}/wine}/drive_c
        target="$drive/Program Files/Vardo-Lumir"
        menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Vardo-Lumir Тайлангийн систем"
        userdb="$drive/users/$(id -un)/AppData/Local/vardo-lumir/lumir.db"
        mkdir -p "$(dirname "$userdb")" && echo "a user's database" >"$userdb"
        "$RUN" "$setup" /S >/dev/null 2>&1
        check() { if eval "$2"; then echo "  ok       $1"; else echo "  FAILS    $1"; failed=1; fi; }
        check "installed under Program Files" '[[ -f "$target/lumir.exe" && -f "$target/sqldrivers/qsqlmysql.dll" ]]'
        check "Start-menu entry in Mongolian" '[[ -f "$menu/Vardo-Lumir Тайлангийн систем.lnk" && -f "$menu/Устгах.lnk" ]]'
        installed_run "$target/lumir-cli.exe" calc "2*-(3)" >"$out/installed-cli.txt" 2>"$out/installed-cli.err" </dev/null
        check "the installed lumir-cli.exe runs with its own DLLs" \
            '[[ $(cat "$out/installed-cli.txt") == $(printf -- "-6\tok") ]] && ! grep -q "err:module:import_dll" "$out/installed-cli.err"'
        # The window program runs until it is stopped: still running after 30 seconds, with no loader error,
        # it found every DLL.
        export -f installed_run
        timeout 30 xvfb-run -a -s "-screen 0 1280x800x24" bash -c 'installed_run "$0"' "$target/lumir.exe" \
            >"$out/installed-gui.txt" 2>&1 </dev/null
        # shellcheck disable=SC2034 # read by check's eval
        gui_status=$?
        WINEPREFIX="${WINEPREFIX:-${LUMIR_WINDOWS_CACHE:-$HOME/.cache/lumir-windows}/wine}" wineserver -k 2>/dev/null || true
        check "the installed lumir.exe starts with its own DLLs" \
            '[[ $gui_status == 124 ]] && ! grep -q "err:module:import_dll" "$out/installed-gui.txt"'
        grep -h -m5 "err:module:import_dll" "$out/installed-cli.err" "$out/installed-gui.txt"
        "$RUN" "$target/uninstall.exe" /S >/dev/null 2>&1
        for _ in $(seq 30); do [[ -e $target/lumir.exe ]] || break; sleep 1; done # it runs from a copy
        check "uninstalled: no program, no shortcuts" '[[ ! -e "$target" && ! -e "$menu" ]]'
        check "the user's database stays" '[[ $(cat "$userdb") == "a user'"'"'s database" ]]'
        rm -f "$userdb"
    fi
fi

# --- 3. Pictures of the windows as Windows' Qt draws them (fonts are Wine's).
if wants pictures; then
    echo "== pictures under Wine"
    mkdir -p "$out/pictures"
    shots=$(cd "$out/pictures" && pwd)
    LUMIR_SHOTS_DIR="Z:$shots" xvfb-run -a -s "-screen 0 1280x800x24" \
        "$RUN" "$WIN/build/tests/test_screens.exe" >"$out/pictures.txt" 2>&1 || failed=1
    tail -n 5 "$out/pictures.txt"
    ls "$shots" | head -30
fi

echo "Outputs and pictures: $out"
exit $failed
