#!/usr/bin/env bash
# Builds the Debian package, installs it with apt as a user's machine would, runs the installed lumir-cli on a
# fresh database, then removes the package and checks that the users' data stayed. Needs root (apt); ./test
# runs it when CI=true.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    echo "package-check: needs root to install the package with apt" >&2
    exit 1
fi

cmake --preset package >/dev/null
cmake --build --preset package
deb=$(ls -t build/package/lumir_*_*.deb | head -n1)
echo "package-check: $deb"
# The manual pages are looked for in the package itself: minimal systems leave /usr/share/man out on install.
# The listing is read whole first: grep -q leaving a pipe early would break dpkg-deb's output under pipefail.
contents=$(dpkg-deb -c "$deb")
for page in usr/share/man/man1/lumir-cli.1.gz usr/share/man/man1/lumir.1.gz usr/share/applications/vardo-lumir.desktop; do
    grep -q " ./$page\$" <<<"$contents" || { echo "package-check: $page is not in the package" >&2; exit 1; }
done

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null
work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
    if dpkg-query -W -f='${Status}' lumir 2>/dev/null | grep -q 'install ok installed'; then
        apt-get remove -y -qq lumir >/dev/null || true
    fi
}
trap cleanup EXIT

fail() { echo "package-check: $*" >&2; exit 1; }

[ "$(command -v lumir-cli)" = /usr/bin/lumir-cli ] || fail "lumir-cli is not installed in /usr/bin"
[ -x /usr/bin/lumir ] || fail "lumir is not installed in /usr/bin"
[ -f /usr/share/applications/vardo-lumir.desktop ] || fail "the desktop entry is missing"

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
# The desktop program finds every library it links among the Debian packages it depends on.
if ldd /usr/bin/lumir | grep -q 'not found'; then
    ldd /usr/bin/lumir | grep 'not found' >&2
    fail "the desktop program misses libraries"
fi

apt-get remove -y -qq lumir >/dev/null
[ ! -e /usr/bin/lumir-cli ] || fail "lumir-cli is still there after the package was removed"
[ -s "$work/data/lumir.db" ] || fail "removing the package removed the users' data"
cd - >/dev/null
echo "package-check: installed, ran db init, db demo and check, removed; the data stayed"
