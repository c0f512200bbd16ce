#!/usr/bin/env bash
# Takes the Windows program's screenshots under wine, in a virtual desktop
# (so the windows have Windows' frames) on a private Xvfb display: the
# first-run windows, the main window, the progress window during a job, the
# About box, the folder chooser and the clips of a page, as
# docs/windows-*.png.
# Usage: tools/screenshot/windows.sh [Linux build folder] [DPI]
# (scripts/windows/build.sh first; the Linux build gives the stand-in.)
# With a DPI of 144 the screen is at 150 %, and the pictures are
# docs/windows-*-150.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
dpi="${2:-96}"
suffix=""
[ "$dpi" != 96 ] && suffix="-$((dpi * 100 / 96))"
# A place of the layout (at 96 DPI) on this screen.
at() { echo $(($1 * dpi / 96)); }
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

# A desktop as large as the windows grow: the centred ones clear the main
# window at the top left.
screen="$(at 1600)x$(at 1200)"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 3>"$shots/display" &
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
if [ "$dpi" != 96 ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k
  wineserver -w
fi
# The main window at the top left, out of the way of the centred ones; the
# clip goes to the desktop folder.
printf 'C:\\users\\%s\\Desktop\\\r\n0\r\n0\r\n' "$(id -un)" >"$shots/bin/set.txt"

# The whole desktop, and the windows cut out of it: `hide` paints the main
# window's corner over first (for a window shown in front of it).
shot() { # name [hide]
  import -window root "$shots/root.png"
  local cover=()
  [ "${2:-}" = hide ] && cover=(-fill "$background" -draw "rectangle 0,0 $(at 430),$(at 300)")
  convert "$shots/root.png" "${cover[@]}" -trim +repage "$root/docs/windows-$1$suffix.png"
  echo "wrote docs/windows-$1$suffix.png"
}
key() { xdotool key --delay 100 "$@"; sleep 0.7; }

(cd "$shots" && exec wine explorer "/desktop=Clipvane,$screen" bin/clipvane.exe) >/dev/null 2>&1 &
pids+=($!)
sleep 6 # the desktop, the program and its deferred start-up
desktop=$(xdotool search --name 'Clipvane - Wine desktop' | head -1)
xdotool windowfocus "$desktop" 2>/dev/null || true
import -window root "$shots/root.png"
background=$(convert "$shots/root.png" -format "%[pixel:p{$(($(at 1600) - 1)),$(($(at 1200) - 1))}]" info:)

shot firewall-window
key Return # Start: the probe reaches the stand-in
key Return # "Done! :)"
shot codec-window
key Tab Down Return # "already installed", then Done
sleep 1
xdotool mousemove "$(at 111)" "$(at 120)" click 1 # the address field
xdotool type --delay 5 "$(grep -o "http://[^ ]*vid=1004[^ ]*" "$shots/standin.log" | head -1)"
shot main-window
# Start takes no keyboard: the mouse, at its place in the layout (the
# frame at 0,0, its client area below the caption).
xdotool mousemove "$(at 340)" "$(at 188)" click 1
sleep 2.5
shot progress-window
for _ in $(seq 60); do [ -f "$HOME/Desktop/Night train through the mountains.AVI" ] && break; sleep 1; done
sleep 1
key Return # "Done."
xdotool mousemove "$(at 368)" "$(at 56)" click 1 # Help
sleep 0.5
key a # About Clipvane...
shot about-box hide
key Return
key Tab Tab Tab alt+Down # the folder field's chooser
sleep 1
shot folder-chooser
key Escape
# The address field's menu: the clips of a page of several.
xdotool mousemove "$(at 111)" "$(at 120)" click 1
xdotool type --delay 5 "$(sed -n 's/^Listening on //p' "$shots/standin.log")/web/several.html"
xdotool click 3
sleep 0.5
key Up Up Return # above the subtitle menu: "Clips on this page..."
sleep 1.5
shot clip-chooser hide
key Escape

# The list window as an earlier run left it (one saved, one failed, two
# waiting), ended as a crash ends it: the next start shows it by itself.
wine taskkill /f /im clipvane.exe >/dev/null 2>&1 || true
for _ in $(seq 100); do pgrep -f 'clipvane\.exe' >/dev/null || break; sleep 0.1; done
config="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Clipvane"
mkdir -p "$config"
base="$(sed -n 's/^Listening on //p' "$shots/standin.log")"
cat >"$config/addresses.json" <<JSON
{"version": 1, "addresses": [
 {"address": "$base/video/play?vid=1001&fr=cv", "state": "saved", "title": "Harbour lights at dusk",
  "file": "C:/users/$(id -un)/Desktop/Harbour lights at dusk.AVI"},
 {"address": "$base/web/article.html", "state": "failed",
  "reason": "Error: Cant get and check video link."},
 {"address": "$base/video/play?vid=2001&fr=cv", "state": "waiting"},
 {"address": "$base/video/play?vid=1004&fr=cv", "state": "waiting"}]}
JSON
(cd "$shots" && exec wine explorer "/desktop=Clipvane,$screen" bin/clipvane.exe) >/dev/null 2>&1 &
pids+=($!)
sleep 6 # the desktop, the program and its deferred start-up
shot list-window hide
