#!/usr/bin/env bash
# Builds the Debian packages (lumir: the desktop program and lumir-cli; lumir-server: the service), installs
# them with apt as a user's machine would, runs the installed lumir-cli on a fresh database, starts the installed
# service as its own user on a database in its state folder and works through it with the installed lumir-cli,
# upgrades the service package over itself (a changed settings file stays), then removes both packages and
# checks that the users' data stayed. Needs root (apt, the service's user); ./test runs it when CI=true. What it
# made on the machine (the user lumir, /var/lib/lumir-server, /etc/lumir-server) it takes away again when they
# were not there before.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "$(id -u)" -ne 0 ]; then
    echo "package-check: needs root to install the packages with apt" >&2
    exit 1
fi

fail() { echo "package-check: $*" >&2; exit 1; }

cmake --preset package >/dev/null
cmake --build --preset package
newest() {
    find "$root/build/package" -maxdepth 1 -name "$1" -printf '%T@ %p\n' | sort -nr | head -n1 | cut -d' ' -f2-
}
deb=$(newest 'lumir_*_*.deb')
server_deb=$(newest 'lumir-server_*_*.deb')
[ -n "$deb" ] || fail "no lumir package was made"
[ -n "$server_deb" ] || fail "no lumir-server package was made (is the service built?)"
echo "package-check: $deb $server_deb"

# The listing is read whole first: grep -q leaving a pipe early would break dpkg-deb's output under pipefail.
# The manual pages are looked for in the packages themselves: minimal systems leave /usr/share/man out on install.
has() { grep -q " ./$2\$" <<<"$1"; }
contents=$(dpkg-deb -c "$deb")
for f in usr/bin/lumir usr/bin/lumir-cli usr/share/man/man1/lumir-cli.1.gz usr/share/man/man1/lumir.1.gz \
    usr/share/applications/vardo-lumir.desktop; do
    has "$contents" "$f" || fail "$f is not in the lumir package"
done
server_contents=$(dpkg-deb -c "$server_deb")
for f in usr/bin/lumir-server usr/lib/systemd/system/lumir-server.service etc/lumir-server/lumir-server.conf \
    usr/share/man/man8/lumir-server.8.gz; do
    has "$server_contents" "$f" || fail "$f is not in the lumir-server package"
done
# Each program in one package only: a machine gets the service without the desktop program and the other way round.
! has "$contents" usr/bin/lumir-server || fail "the lumir package holds the service"
! has "$server_contents" usr/bin/lumir-cli || fail "the lumir-server package holds lumir-cli"
! has "$server_contents" usr/bin/lumir || fail "the lumir-server package holds the desktop program"
# The settings may hold the database password: root's alone, and a conffile, so that upgrades keep the admin's.
grep -q '^-rw------- root/root .* ./etc/lumir-server/lumir-server.conf$' <<<"$server_contents" ||
    fail "the settings file is not root's alone (mode 600) in the package"
[ "$(dpkg-deb -I "$server_deb" conffiles)" = /etc/lumir-server/lumir-server.conf ] ||
    fail "the settings file is not marked as a conffile"
grep -q '^adduser\b\|, adduser\b' <<<"$(dpkg-deb -f "$server_deb" Depends)" ||
    fail "lumir-server does not depend on adduser, which its postinst runs"

had_user=0
getent passwd lumir >/dev/null && had_user=1
had_state=0
[ -e /var/lib/lumir-server ] && had_state=1
had_etc=0
[ -e /etc/lumir-server ] && had_etc=1

work=$(mktemp -d)
server_pid=
cleanup() {
    cd /
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
    for p in lumir lumir-server; do
        if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'installed'; then
            apt-get purge -y -qq "$p" >/dev/null || true
        fi
    done
    rm -f /var/lib/lumir-server/package-check.db
    [ "$had_state" -eq 1 ] || rm -rf /var/lib/lumir-server
    [ "$had_etc" -eq 1 ] || rm -rf /etc/lumir-server
    if [ "$had_user" -eq 0 ] && getent passwd lumir >/dev/null; then
        deluser --quiet --system lumir >/dev/null 2>&1 || true
        if getent group lumir >/dev/null; then
            delgroup --quiet --system lumir >/dev/null 2>&1 || true
        fi
    fi
    return 0
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "$deb" "$server_deb" >/dev/null

[ "$(command -v lumir-cli)" = /usr/bin/lumir-cli ] || fail "lumir-cli is not installed in /usr/bin"
[ -x /usr/bin/lumir ] || fail "lumir is not installed in /usr/bin"
[ -f /usr/share/applications/vardo-lumir.desktop ] || fail "the desktop entry is missing"
[ -x /usr/bin/lumir-server ] || fail "lumir-server is not installed in /usr/bin"

# The service's user, state folder and settings, as the maintainer scripts left them.
IFS=: read -r _ _ uid _ _ home shell <<<"$(getent passwd lumir)" || fail "postinst made no user lumir"
[ "$uid" -lt 1000 ] || fail "lumir is not a system user (uid $uid)"
[ "$shell" = /usr/sbin/nologin ] || fail "lumir may log in (shell $shell)"
[ "$home" = /var/lib/lumir-server ] || fail "lumir's home is $home"
getent group lumir >/dev/null || fail "postinst made no group lumir"
[ "$(stat -c '%U:%G %a' /var/lib/lumir-server)" = "lumir:lumir 700" ] ||
    fail "/var/lib/lumir-server is $(stat -c '%U:%G %a' /var/lib/lumir-server), not lumir:lumir 700"
[ "$(stat -c '%U:%G %a' /etc/lumir-server/lumir-server.conf)" = "root:root 600" ] ||
    fail "the installed settings file is $(stat -c '%U:%G %a' /etc/lumir-server/lumir-server.conf)"
dpkg-query -W -f='${Conffiles}\n' lumir-server | grep -q '^ /etc/lumir-server/lumir-server.conf ' ||
    fail "dpkg does not keep the settings file as a conffile"
# systemd reads the unit as it would at boot (no systemd needs to run for this).
if command -v systemd-analyze >/dev/null; then
    verify=$(systemd-analyze verify --man=no /usr/lib/systemd/system/lumir-server.service 2>&1) ||
        fail "systemd refuses the unit: $verify"
    [ -z "$verify" ] || fail "systemd warns about the unit: $verify"
fi

# The installed programs run from a folder without the build tree, on a database of their own.
cd "$work"
db="file:$work/data/lumir.db"
mkdir -p "$work/data"
/usr/bin/lumir-cli --version
/usr/bin/lumir-cli --database "$db" db init
/usr/bin/lumir-cli --database "$db" db demo | head -n 2
status=0
LUMIR_USER_PASSWORD=Demo-2021 /usr/bin/lumir-cli --database "$db" check --user erdmin --form 1 || status=$?
[ "$status" -eq 0 ] || fail "check of the demo unit's correct report failed (exit $status)"
# The desktop program and the service find every library they link among the Debian packages they depend on.
for program in /usr/bin/lumir /usr/bin/lumir-server; do
    if ldd "$program" | grep -q 'not found'; then
        ldd "$program" | grep 'not found' >&2
        fail "$program misses libraries"
    fi
done
help=$(/usr/bin/lumir-server --help) || fail "lumir-server --help failed"
grep -q -- '--database' <<<"$help" || fail "lumir-server --help does not tell its options"

# The service as deployed: the administrator prepares an SQLite database in the state folder as the user lumir,
# the service runs as lumir on it with a certificate of a private authority, and the installed lumir-cli works
# through it, trusting that authority.
"$root/scripts/test-ca.sh" "$work/ca"
install -d -o lumir -g lumir -m 700 "$work/tls"
install -o lumir -g lumir -m 600 "$work/ca/server.pem" "$work/ca/server.key" "$work/tls/"
chmod 711 "$work"
state_db=file:/var/lib/lumir-server/package-check.db
# As lumir, with its home, and by exec: the service's process is the one started here, so SIGTERM reaches it.
as_lumir() { setpriv --reuid=lumir --regid=lumir --init-groups -- env HOME=/var/lib/lumir-server "$@"; }
(cd / && umask 077 && as_lumir /usr/bin/lumir-cli --database "$state_db" db init >/dev/null &&
    as_lumir /usr/bin/lumir-cli --database "$state_db" db demo >/dev/null) ||
    fail "lumir could not prepare its database"
[ "$(stat -c '%U %a' /var/lib/lumir-server/package-check.db)" = "lumir 600" ] ||
    fail "the service's database is $(stat -c '%U %a' /var/lib/lumir-server/package-check.db)"
port=
for _ in $(seq 1 50); do
    candidate=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null || { port=$candidate; break; }
done
[ -n "$port" ] || fail "no free port on 127.0.0.1"
(cd / && exec setpriv --reuid=lumir --regid=lumir --init-groups -- env HOME=/var/lib/lumir-server \
    /usr/bin/lumir-server --database "$state_db" --listen "127.0.0.1:$port" \
    --cert "$work/tls/server.pem" --key "$work/tls/server.key") 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
    grep -q 'lumir-server: listening on' "$work/server.log" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q 'lumir-server: listening on' "$work/server.log" ||
    { cat "$work/server.log" >&2; fail "the service did not start"; }
status=0
LUMIR_CA_FILE="$work/ca/ca.pem" LUMIR_USER_PASSWORD=Demo-2021 \
    /usr/bin/lumir-cli --database "https://127.0.0.1:$port" check --user erdmin --form 1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/server.log" >&2; fail "check through the service failed (exit $status)"; }
# A client that does not trust the service's authority is refused.
status=0
LUMIR_CA_FILE="$work/ca/other-ca.pem" LUMIR_USER_PASSWORD=Demo-2021 \
    /usr/bin/lumir-cli --database "https://127.0.0.1:$port" check --user erdmin --form 1 >/dev/null 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "lumir-cli trusted a certificate of an authority it was not given"
kill -TERM "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=
[ "$status" -eq 0 ] ||
    { cat "$work/server.log" >&2; fail "the service did not stop cleanly on SIGTERM (exit $status)"; }
grep -q 'Demo-2021' "$work/server.log" && fail "the service's log holds a password"

# An upgrade (the same package again) keeps a changed settings file and the state folder.
echo "# changed by package-check" >>/etc/lumir-server/lumir-server.conf
dpkg --force-confold -i "$server_deb" >/dev/null
grep -q '^# changed by package-check$' /etc/lumir-server/lumir-server.conf ||
    fail "an upgrade replaced the changed settings"
[ -s /var/lib/lumir-server/package-check.db ] || fail "an upgrade removed the service's database"

apt-get remove -y -qq lumir lumir-server >/dev/null
[ ! -e /usr/bin/lumir-cli ] || fail "lumir-cli is still there after the package was removed"
[ ! -e /usr/bin/lumir-server ] || fail "lumir-server is still there after the package was removed"
[ ! -e /usr/lib/systemd/system/lumir-server.service ] || fail "the unit is still there after the package was removed"
[ -s "$work/data/lumir.db" ] || fail "removing the package removed the users' data"
[ -s /var/lib/lumir-server/package-check.db ] || fail "removing the service removed its database"
[ -f /etc/lumir-server/lumir-server.conf ] || fail "removing (not purging) the service removed its settings"
apt-get purge -y -qq lumir-server >/dev/null
[ ! -e /etc/lumir-server/lumir-server.conf ] || fail "purging the service left its settings"
[ -s /var/lib/lumir-server/package-check.db ] || fail "purging the service removed its database"
cd - >/dev/null
echo "package-check: installed both packages; ran db init, db demo and check directly and through the service as" \
    "lumir; upgraded, removed and purged; the data stayed"
