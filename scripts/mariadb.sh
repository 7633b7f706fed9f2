#!/usr/bin/env bash
# Starts a private MariaDB server for the tests on 127.0.0.1 (free port, temporary data folder, a test user)
# and exports LUMIR_TEST_MYSQL_DSN and LUMIR_DB_PASSWORD for the test programs. When CI=true and the server
# cannot start, LUMIR_TEST_MYSQL_REQUIRED=1 makes the tests that need it fail instead of skipping.

lumir_mariadb_start() {
    export LUMIR_TEST_MYSQL_REQUIRED=0
    [ "${CI:-}" = "true" ] && export LUMIR_TEST_MYSQL_REQUIRED=1
    local mysqld
    mysqld=$(command -v mariadbd || command -v mysqld || echo /usr/sbin/mariadbd)
    if [ ! -x "$mysqld" ]; then
        echo "MariaDB server not found; database-server tests will skip (or fail under CI)." >&2
        return 0
    fi
    LUMIR_MARIADB_DIR=$(mktemp -d /tmp/lumir-mariadb.XXXXXX)
    local port
    # A free port: one that nobody answers on.
    while :; do
        port=$((20000 + RANDOM % 20000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
    done
    local user=root
    [ "$(id -u)" -eq 0 ] || user=$(id -un)
    mariadb-install-db --no-defaults --datadir="$LUMIR_MARIADB_DIR/data" --user="$user" \
        --auth-root-authentication-method=normal >"$LUMIR_MARIADB_DIR/install.log" 2>&1 || {
        echo "mariadb-install-db failed; see $LUMIR_MARIADB_DIR/install.log" >&2; return 0; }
    "$mysqld" --no-defaults --datadir="$LUMIR_MARIADB_DIR/data" --user="$user" \
        --bind-address=127.0.0.1 --port="$port" --socket="$LUMIR_MARIADB_DIR/mysqld.sock" \
        --pid-file="$LUMIR_MARIADB_DIR/mysqld.pid" --skip-log-bin --innodb-buffer-pool-size=64M \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        >"$LUMIR_MARIADB_DIR/server.log" 2>&1 &
    LUMIR_MARIADB_PID=$!
    local i
    for i in $(seq 1 100); do
        if mariadb --no-defaults -uroot --socket="$LUMIR_MARIADB_DIR/mysqld.sock" -e 'select 1' >/dev/null 2>&1; then
            break
        fi
        sleep 0.2
    done
    mariadb --no-defaults -uroot --socket="$LUMIR_MARIADB_DIR/mysqld.sock" <<SQL || { echo "MariaDB did not start" >&2; return 0; }
CREATE USER IF NOT EXISTS 'lumirtest'@'127.0.0.1' IDENTIFIED BY 'lumir-test-pw';
GRANT ALL PRIVILEGES ON *.* TO 'lumirtest'@'127.0.0.1';
FLUSH PRIVILEGES;
SQL
    export LUMIR_TEST_MYSQL_DSN="mysql://lumirtest@127.0.0.1:$port/lumirtest"
    export LUMIR_TEST_MYSQL_PORT=$port
    export LUMIR_DB_PASSWORD=lumir-test-pw
    echo "MariaDB for the tests: 127.0.0.1:$port"
}

lumir_mariadb_stop() {
    if [ -n "${LUMIR_MARIADB_PID:-}" ]; then
        kill "$LUMIR_MARIADB_PID" 2>/dev/null || true
        wait "$LUMIR_MARIADB_PID" 2>/dev/null || true
    fi
    [ -n "${LUMIR_MARIADB_DIR:-}" ] && rm -rf "$LUMIR_MARIADB_DIR"
    return 0
}
