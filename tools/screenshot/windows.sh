#!/usr/bin/env bash
# Takes the Windows program's screenshots under wine, in a virtual desktop
# (so the windows have Windows' frames) on a private Xvfb display: the
# first-run windows, the main window, the progress window during a job, the
# About box, the folder chooser and the clips of a page, as
# docs/windows-*.png.
# Usage: tools/screenshot/windows.sh [Linux build folder]
# (scripts/windows/build.sh first; the Linux build gives the stand-in.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
shots="$(mktemp -d /tmp/clipvane-winshots.XXXXXX)"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX="$shots/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$shots"
}
trap stop EXIT
export WINEPREFIX="$shots/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$shots/home"
mkdir -p "$shots/bin" "$HOME/Desktop"

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 3>"$shots/display" &
pids+=($!)
for _ in $(seq 100); do [ -s "$shots/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$shots/display")"
"$build/bin/clipvane-standin" --port 0 --hosts-ini "$shots/bin/hosts.ini" --cache "$shots/cache" \
  >"$shots/standin.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$shots/bin/hosts.ini" ] && break; sleep 0.1; done
cp "$root/build-win/bin/clipvane.exe" "$shots/bin/"
wineboot -i >/dev/null 2>&1
wineserver -w
# The main window at the top left, out of the way of the centred ones; the
# clip goes to the desktop folder.
printf 'C:\\users\\%s\\Desktop\\\r\n0\r\n0\r\n' "$(id -un)" >"$shots/bin/set.txt"

# The whole desktop, and the windows cut out of it: `hide` paints the main
# window's corner over first (for a window shown in front of it).
shot() { # name [hide]
  import -window root "$shots/root.png"
  local cover=()
  [ "${2:-}" = hide ] && cover=(-fill "$background" -draw "rectangle 0,0 430,300")
  convert "$shots/root.png" "${cover[@]}" -trim +repage "$root/docs/windows-$1.png"
  echo "wrote docs/windows-$1.png"
}
key() { xdotool key --delay 100 "$@"; sleep 0.7; }

(cd "$shots" && exec wine explorer /desktop=Clipvane,1600x1200 bin/clipvane.exe) >/dev/null 2>&1 &
pids+=($!)
sleep 6 # the desktop, the program and its deferred start-up
desktop=$(xdotool search --name 'Clipvane - Wine desktop' | head -1)
xdotool windowfocus "$desktop" 2>/dev/null || true
import -window root "$shots/root.png"
background=$(convert "$shots/root.png" -format '%[pixel:p{1599,1199}]' info:)

shot firewall-window
key Return # Start: the probe reaches the stand-in
key Return # "Done! :)"
shot codec-window
key Tab Down Return # "already installed", then Done
sleep 1
xdotool type --delay 5 "$(grep -o "http://[^ ]*vid=1004[^ ]*" "$shots/standin.log" | head -1)"
shot main-window
# Start takes no keyboard: the mouse, at its place in the layout (the
# frame at 0,0, its client area below the caption).
xdotool mousemove 340 188 click 1
sleep 2.5
shot progress-window
for _ in $(seq 60); do [ -f "$HOME/Desktop/Night train through the mountains.AVI" ] && break; sleep 1; done
sleep 1
key Return # "Done."
xdotool mousemove 368 56 click 1 # Help
sleep 0.5
key a # About Clipvane...
shot about-box hide
key Return
key Tab Tab Tab alt+Down # the folder field's chooser
sleep 1
shot folder-chooser
key Escape
# The address field's menu: the clips of a page of several.
xdotool mousemove 111 120 click 1
xdotool type --delay 5 "$(sed -n 's/^Listening on //p' "$shots/standin.log")/web/several.html"
xdotool click 3
sleep 0.5
key Up Return # the last item: Clips on this page...
sleep 1.5
shot clip-chooser hide
key Escape
