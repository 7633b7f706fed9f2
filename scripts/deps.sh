#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Sourced by ./run and ./test; safe to run again and again.
set -euo pipefail

LUMIR_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-mysql libqt6sql6-odbc
    qtkeychain-qt6-dev libsodium-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev libmuparser-dev
    mariadb-server mariadb-client libmariadb-dev tdsodbc unixodbc-dev
    clang libclang-rt-14-dev
    xvfb xauth fonts-dejavu-core
    # The window tests under a real X server: a window manager that activates windows, and real key presses.
    openbox xdotool x11-utils
    # Qt's translation tools compile the Mongolian catalogue of Qt's own texts.
    qt6-l10n-tools qt6-tools-dev
    libxlsxwriter-dev libfreexl-dev
    python3 python3-openpyxl zlib1g-dev
    # The Debian package: dpkg-shlibdeps names the libraries the programs link.
    dpkg-dev
    # lumir-server: HTTP over TLS with Boost.Beast/Asio on OpenSSL; the openssl tool makes the test
    # certificate authority (scripts/test-ca.sh).
    libboost-dev libssl-dev openssl
    # Only to remake the import's workbook fixtures (tests/data/workbooks/make-workbooks.sh).
    libreoffice-calc-nogui python3-xlwt
)

lumir_missing_packages() {
    local missing=()
    for p in "${LUMIR_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    echo "${missing[@]:-}"
}

lumir_install_deps() {
    local missing
    missing=$(lumir_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing; install them as root and run again:" >&2
        echo "  apt-get install $missing" >&2
        exit 1
    fi
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    # Another apt at work (an unattended upgrade) is waited for, up to ten minutes, instead of failing at once.
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    # shellcheck disable=SC2086
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing
}
