#!/usr/bin/env bash
# The server script on a port of its own: the program finds that port in the
# settings, a second start neither waits nor stays behind, the first start takes no
# network connection before root has its password, and root needs that password.
set -uo pipefail
script=$1
vekbin=$2
# The first free port from the one given: another run of the tests may hold it.
port=$("$(dirname "$script")/freeport" "$3") || exit 1
tmp=$(mktemp -d)
export VEK_DB_DIR=$tmp/server VEK_DB_PORT=$port VEK_CONFIG_DIR=$tmp/config VEK_BIN=$vekbin VEK_DB_FAST=1
trap '"$script" stop >/dev/null 2>&1; rm -rf "$tmp"' EXIT
fails=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fails=$((fails + 1)); fi
}

"$script" start || { echo "FAILED: the server did not start"; exit 1; }
ini=$tmp/config/ZELTA/ZeltaComercio.ini
check "the port used is in the settings" grep -qx "dbport=$port" "$ini"
check "the password is in the settings, sealed" grep -q '^dbpassword=enc1:' "$ini"
check "the start lock is free while the server runs" flock -n "$VEK_DB_DIR/start.lock" true
check "a second start returns" "$script" start
# A start still running would be a bash process running this script with "start" for
# this test's server folder (other tests start servers of their own meanwhile).
no_start_left() {
  local pid
  for pid in $(pgrep -x bash); do
    [ "$pid" = "$$" ] && continue
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$script start" || continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "VEK_DB_DIR=$VEK_DB_DIR" && return 1
  done
  return 0
}
check "no start process is left behind" no_start_left
check "the first start listened on no port until root had its password" \
  bash -c "grep -A1 'ready for connections' '$VEK_DB_DIR/mysqld.log' | grep Version | head -1 | grep -q 'port: 0 '"
check "the server then listens on its port" \
  bash -c "grep -A1 'ready for connections' '$VEK_DB_DIR/mysqld.log' | grep Version | tail -1 | grep -q 'port: $port '"
client=$(command -v mariadb || command -v mysql || echo /usr/bin/mariadb)
check "root without the password is refused over TCP" \
  bash -c "! '$client' --no-defaults -h127.0.0.1 -P$port -uroot -e 'select 1' >/dev/null 2>&1"
check "an anonymous account is refused over TCP" \
  bash -c "! '$client' --no-defaults -h127.0.0.1 -P$port -unobody -e 'select 1' >/dev/null 2>&1"

exit $((fails > 0))
