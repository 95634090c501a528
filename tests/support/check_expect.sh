# Sourced by the tests of our own source checks: runs the check on a tree and
# counts a failure when its exit or its output is not what the case expects.
# The caller sets `check` and reads `fails` at the end.
fails=0
expect() { # description, expected exit (0 or 1), root, text the output must hold
  local out rc
  out=$("$check" "$3" 2>&1)
  rc=$?
  if [ "$rc" -ne "$2" ] || ! grep -qF -- "$4" <<<"$out"; then
    echo "FAILED: $1 (exit $rc)"
    echo "$out"
    fails=$((fails + 1))
  else
    echo "ok: $1"
  fi
}
