#!/usr/bin/env bash
# Runs of the tests' server script side by side: two runs at once each get a server,
# folder and port of their own and both pass a few database tests; a run stopped by
# TERM stops its server and removes its folder; a hand-set port is used as it is;
# the server of a run of this clone that was killed is stopped by the next run, and
# a folder naming another clone is left alone.
set -uo pipefail
testserver=$1
vekbin=$2
testprog=$3
filter=$4
scripts=$(dirname "$testserver")
root=$(cd "$scripts/.." && pwd -P)
tmp=$(mktemp -d)
export VEK_BIN=$vekbin QT_QPA_PLATFORM=offscreen
# The runs choose their own: the suite's server is not theirs. Their ports are looked
# for well away from the ones people give ./test.
unset VEK_TEST_DB_PORT VEK_TEST_DB_DIR
export VEK_TEST_DB_FIRST_PORT=14350
foreign=
cleanup() {
  [ -z "$foreign" ] || { VEK_DB_DIR=$foreign "$scripts/dbserver" stop; rm -rf "$foreign"; }
  rm -rf "$tmp"
}
trap cleanup EXIT
fails=0
check() { # description, command...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fails=$((fails + 1)); fi
}
# A process that has ended but is not yet reaped counts as gone.
alive() { [ -n "$1" ] && [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -c1)" != Z ]; }
gone() { ! alive "$1"; }
differ() { [ -n "$1" ] && [ "$1" != "$2" ]; }
removed() {
  local f
  for f; do [ -n "$f" ] && [ ! -e "$f" ] || return 1; done
}
wait_for() { # file
  local n=0
  until [ -s "$1" ]; do
    sleep 0.1
    n=$((n + 1))
    [ "$n" -lt 1200 ] || return 1
  done
}
# A run's command ($0 a name): writes its port, folder and process into NAME.env, then
# becomes the rest of its arguments.
announce='printf "%s %s %s\n" "$VEK_TEST_DB_PORT" "$VEK_TEST_DB_DIR" "$$" >"$0.env.part" && mv "$0.env.part" "$0.env" && exec "$@"'
field() { cut -d' ' -f"$2" "$tmp/$1.env" 2>/dev/null; }
serverpid() { cat "$(field "$1" 2)/mysqld.pid" 2>/dev/null; }

# A folder of another clone, with its server running, that no run holds.
foreign=$(mktemp -d "$root/build/vek-test.XXXXXX")
echo /elsewhere/another-clone >"$foreign/clone"
VEK_DB_DIR=$foreign VEK_DB_PORT=$("$scripts/freeport" 14390) VEK_CONFIG_DIR=$foreign/config VEK_DB_FAST=1 \
  "$scripts/dbserver" start || { echo "FAILED: the other clone's server did not start"; exit 1; }
foreignpid=$(cat "$foreign/mysqld.pid")

# A run killed outright leaves its server behind.
"$testserver" bash -c "$announce" "$tmp/killed" sleep 300 &
killed=$!
wait_for "$tmp/killed.env" || { echo "FAILED: the run to kill did not start"; exit 1; }
killedserver=$(serverpid killed)
kill -KILL "$killed"
kill -TERM -- "-$(field killed 3)" 2>/dev/null
wait "$killed" 2>/dev/null
check "a killed run leaves its server running" alive "$killedserver"

# A run stopped by TERM while its command runs, on a port given by hand.
handport=$("$scripts/freeport" 14370)
VEK_TEST_DB_PORT=$handport "$testserver" bash -c "$announce" "$tmp/stopped" sleep 300 &
stopped=$!
wait_for "$tmp/stopped.env" || { echo "FAILED: the run to stop did not start"; exit 1; }
stoppedserver=$(serverpid stopped)
check "a port given by hand is used" [ "$(field stopped 1)" = "$handport" ]
kill -TERM "$stopped"
wait "$stopped"
check "a run stopped by TERM says so in its exit status" [ $? -eq 143 ]
check "a run stopped by TERM stops its server" gone "$stoppedserver"
check "a run stopped by TERM ends its command" gone "$(field stopped 3)"
check "a run stopped by TERM removes its folder" removed "$(field stopped 2)"

# Two runs at once: each waits until both servers are up, then runs the tests.
both='wait_both() { local n=0; until [ -s "$1.env" ] && [ -s "$2.env" ]; do sleep 0.1; n=$((n + 1)); [ $n -lt 1200 ] || exit 1; done; }'
for run in first second; do
  other=first
  [ "$run" = first ] && other=second
  "$testserver" bash -c "$announce" "$tmp/$run" \
    bash -c "$both; wait_both '$tmp/$run' '$tmp/$other' && exec \"\$@\"" x "$testprog" --gtest_filter="$filter" \
    >"$tmp/$run.log" 2>&1 &
  eval "${run}run=$!"
done
wait "$firstrun"
first=$?
wait "$secondrun"
second=$?
check "the first of two runs at once passes" [ "$first" -eq 0 ]
check "the second of two runs at once passes" [ "$second" -eq 0 ]
[ "$first" -eq 0 ] && [ "$second" -eq 0 ] || cat "$tmp/first.log" "$tmp/second.log"
check "both runs ran the tests" grep -q "PASSED .* 2 tests" "$tmp/first.log" "$tmp/second.log"
check "the two runs had ports of their own" differ "$(field first 1)" "$(field second 1)"
check "the two runs had folders of their own" differ "$(field first 2)" "$(field second 2)"
check "the two runs removed their folders" removed "$(field first 2)" "$(field second 2)"
check "the killed run's server was stopped by a later run" gone "$killedserver"
check "the killed run's folder was removed" removed "$(field killed 2)"
check "the other clone's server still runs" alive "$foreignpid"
check "the other clone's folder is still there" [ -f "$foreign/data/ibdata1" ]

exit $((fails > 0))
