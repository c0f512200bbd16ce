#!/usr/bin/env bash
# Takes docs/list-window.png: a list left by an earlier run (one saved, one
# failed, two waiting) shown at start, then started: the list, and the
# progress window saying which address it saves (a slow stream), in a
# private Xvfb display.
# Usage: tools/screenshot/list-window.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/tools/xsession/session.sh"
session_start "${1:-$root/build}"
mkdir -p "$SESSION_HOME/.config/clipvane"
cat >"$SESSION_HOME/.config/clipvane/addresses.json" <<JSON
{"version": 1, "addresses": [
 {"address": "$(session_address 1001)", "state": "saved", "title": "Harbour lights at dusk",
  "file": "$SESSION_HOME/Desktop/Harbour lights at dusk.AVI"},
 {"address": "$(sed -n 's/^Listening on //p' "$SESSION/standin.log")/web/article.html", "state": "failed",
  "reason": "Error: Cant get and check video link."},
 {"address": "$(session_address 2001)", "state": "waiting"},
 {"address": "$(session_address 1004)", "state": "waiting"}]}
JSON
session_app
list="$(session_window 'Address list')"
sleep 0.5
# At the top left, clear of the progress window in the middle.
xdotool windowmove --sync "$list" 0 0 2>/dev/null || true
xdotool windowfocus --sync "$list" 2>/dev/null || true
xdotool key --delay 100 alt+s # Start
sleep 1.2 # the slow stream is saving
import -window root "$SESSION/root.png"
convert "$SESSION/root.png" -trim +repage "$root/docs/list-window.png"
echo "wrote docs/list-window.png"
