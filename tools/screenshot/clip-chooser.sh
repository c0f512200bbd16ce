#!/usr/bin/env bash
# Takes docs/clip-chooser.png: the address field's menu opened on a page of
# several clips, then the list of them, in a private Xvfb display.
# Usage: tools/screenshot/clip-chooser.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/tools/xsession/session.sh"
session_start "${1:-$root/build}"
session_app
window="$(session_window 'Clipvane 1\.0')"
sleep 1.5 # past the deferred start-up
xdotool windowfocus --sync "$window" 2>/dev/null || true
page="$(sed -n 's/^Listening on //p' "$SESSION/standin.log")/web/several.html"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 100)) $((Y + 98)) click 1 # the address field
xdotool type --delay 5 "$page"
xdotool mousemove $((X + 100)) $((Y + 98)) click 3 # the address field's menu
sleep 0.5
xdotool key Up Up Return # above the subtitle menu: "Clips on this page..."
chooser="$(session_window 'Clips on this page')"
sleep 1 # the page is read
import -window "$chooser" "$root/docs/clip-chooser.png"
echo "wrote docs/clip-chooser.png"
