#!/usr/bin/env bash
# The list of addresses survives the program's kill -9: started from the
# list window with its first page still coming (a page that drips a byte a
# second), the program is killed; its list file is whole, says which
# address was being saved, and the next start shows the list by itself
# with nothing started.
# Usage: list_e2e.sh BUILD-FOLDER
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/tools/xsession/session.sh"
fail() { session_fail "$@"; }

session_start "$1" || fail "the session did not start"
list_file="$SESSION_HOME/.config/clipvane/addresses.json"
mkdir -p "$(dirname "$list_file")"
cat >"$list_file" <<JSON
{"version": 1, "addresses": [
 {"address": "$(session_address 2011)", "state": "waiting"},
 {"address": "$(session_address 1001)", "state": "waiting"}]}
JSON
session_app
app_pid="${SESSION_PIDS[-1]}"
list="$(session_window 'Address list')" || fail "the list window did not show itself"
xdotool windowfocus --sync "$list" 2>/dev/null || true
xdotool key --delay 100 alt+s # Start
# The first page drips: its job holds, and the list says so in its file.
for _ in $(seq 100); do grep -q '"saving"' "$list_file" && break; sleep 0.1; done
grep -q '"saving"' "$list_file" || fail "the list file does not say which address is being saved"
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null || true
python3 - "$list_file" <<'PY' || fail "the list file is not whole after kill -9"
import json, sys
entries = json.load(open(sys.argv[1]))["addresses"]
assert [e["state"] for e in entries] == ["saving", "waiting"], entries
PY
echo "PASS: the list file is whole after kill -9"

session_app
session_window 'Address list' >/dev/null || fail "the next start did not show the list"
sleep 1.5 # past the deferred start-up, which would start nothing
python3 - "$list_file" <<'PY' || fail "the next start changed the list by itself"
import json, sys
entries = json.load(open(sys.argv[1]))["addresses"]
assert [e["state"] for e in entries] == ["saving", "waiting"], entries
PY
[ -z "$(xdotool search --onlyvisible --name '^Devad Ivava' 2>/dev/null || true)" ] ||
  fail "a job started by itself"
echo "PASS: the next start shows the unfinished list, nothing started"
