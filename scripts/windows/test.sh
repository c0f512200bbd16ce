#!/usr/bin/env bash
# The Windows programs under wine: builds them with the test suites
# (scripts/windows/build.sh --tests), runs the suite in a fresh 32-bit
# prefix, then clipvane-cli.exe end to end against the Linux stand-in on
# 127.0.0.1, its files read back with the Linux ffprobe, then the windows
# and the installer on a private X display (windows-ui.sh).
#
#   scripts/windows/test.sh LINUX-BUILD-FOLDER
#
# The Linux build folder gives the stand-in (bin/clipvane-standin).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
linux_build="$(cd "$1" && pwd)"
cd "$here"

./scripts/windows/packages.sh --wine
if ! command -v wine >/dev/null; then
  echo "FAIL: wine is not installed (packages.sh --wine could not install it), so the Windows programs cannot run"
  exit 1
fi
./scripts/windows/build.sh --tests

echo "== what the programs import, against Windows 7 SP1"
carried=$(sed -n 's/^CLIPVANE_WINDOWS_FFMPEG:[A-Z]*=//p' "$here/build-win/CMakeCache.txt")
./scripts/windows/check_imports.sh "$here/build-win/bin/clipvane.exe" \
  "$here/build-win/bin/clipvane-cli.exe" "$here/build-win/bin/nnn.exe" \
  "$carried/ffmpeg.exe" "$carried/ffprobe.exe"

session="$here/build-win/session"
rm -rf "$session"
mkdir -p "$session/bin" "$session/out" "$session/cache"
export WINEPREFIX="$session/prefix" WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

standin_pid=""
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null || true
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "PASS: $*"; }

echo "== a fresh 32-bit prefix"
# Its user's folders (the desktop among them) are the session's own.
export HOME="$session/home"
mkdir -p "$HOME/Desktop"
wineboot -i >/dev/null 2>&1
wineserver -w

# An HTTPS stand-in for the suite's TLS test: a test authority and its
# server certificate, and a stranger's authority that signed nothing of it.
certs="$session/certificates"
mkdir -p "$certs"
key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
(cd "$certs" &&
  echo "subjectAltName=IP:127.0.0.1,DNS:localhost" >server.ext &&
  openssl req -x509 "${key[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=Clipvane Test CA" &&
  openssl req "${key[@]}" -keyout server.key -out server.csr -subj "/CN=127.0.0.1" &&
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
    -days 2 -extfile server.ext &&
  openssl req -x509 "${key[@]}" -keyout stranger.key -out stranger.pem -days 2 \
    -subj "/CN=Clipvane Stranger CA") >/dev/null 2>&1
"$linux_build/bin/clipvane-standin" --port 0 --cache "$session/cache" \
  --certificate "$certs/server.pem" --key "$certs/server.key" >"$session/https.log" 2>&1 &
https_pid=$!
for _ in $(seq 100); do grep -q "^Listening on" "$session/https.log" && break; sleep 0.1; done
# By name: libcurl 7.88's Schannel side matches a certificate's DNS names only.
export CLIPVANE_TEST_HTTPS="$(sed -n 's/^Listening on //p' "$session/https.log" | sed 's/127.0.0.1/localhost/')"
export CLIPVANE_TEST_AUTHORITY="Z:$certs/ca.pem" CLIPVANE_TEST_STRANGER="Z:$certs/stranger.pem"

# The stand-in of the service and today's pages, for the suite's whole jobs
# and for clipvane-cli.exe.
"$linux_build/bin/clipvane-standin" --port 0 --hosts-ini "$session/bin/hosts.ini" \
  --cache "$session/cache" >"$session/standin.log" 2>&1 &
standin_pid=$!
for _ in $(seq 100); do grep -q "^Listening on" "$session/standin.log" && break; sleep 0.1; done
base=$(sed -n 's/^Listening on //p' "$session/standin.log")
[ -n "$base" ] || { cat "$session/standin.log"; exit 1; }

# The media the Linux suite made with its ffmpeg, for the tables that read it.
if [ -d "$linux_build/test-media" ]; then
  mkdir -p "$here/build-win/test-media"
  cp "$linux_build/test-media"/*.flv "$here/build-win/test-media/" 2>/dev/null || true
fi

echo "== the in-process suite under wine"
(cd "$session" && CLIPVANE_TEST_HOSTS="Z:$session/bin/hosts.ini" \
  wine "$here/build-win/bin/clipvane_windows_tests.exe" --gtest_brief=1) ||
  fail "the in-process suite"
kill "$https_pid" 2>/dev/null || true

echo "== clipvane-cli.exe against the stand-in"
cp "$here/build-win/bin/clipvane-cli.exe" "$session/bin/"
page() { grep -o "http://[^ ]*vid=$1[^ ]*" "$session/standin.log" | head -1; }

out="$session/out"
# Runs the program with the session's output folder; its status in $status,
# what it said in $session/said and $session/errors.
cli() {
  set +e
  (cd "$session" && wine bin/clipvane-cli.exe "$@" -o "Z:$out") >"$session/said" 2>"$session/errors"
  status=$?
  set -e
}
streams() {
  ffprobe -v error -show_entries stream=codec_name,codec_tag_string,width,height,channels,sample_rate \
    -of compact=p=0 "$1" 2>&1
}

cli "$(page 1001)"
avi="$out/Harbour lights at dusk.AVI"
s=$(streams "$avi")
if [ "$status" = 0 ] && grep -q 'codec_name=mpeg4|codec_tag_string=divx|width=320|height=240' <<<"$s" &&
  grep -q 'codec_name=mp3|.*sample_rate=44100|channels=1' <<<"$s" &&
  grep -q "^Saved: Z:\\\\.*\\\\Harbour lights at dusk.AVI$" "$session/said"; then
  pass "the service's clip as the designed AVI"
else
  fail "the service's clip: status $status, streams: $s"; cat "$session/said" "$session/errors"
fi

cli --format mp4 "$base/web/og.html"
mp4=$(ls "$out"/*.mp4 2>/dev/null | head -1)
s=$(streams "${mp4:-none}")
if [ "$status" = 0 ] && grep -q 'codec_name=h264' <<<"$s" && grep -q 'codec_name=aac' <<<"$s"; then
  pass "a page of today's kind as MP4"
else
  fail "today's page: status $status, streams: $s"; cat "$session/errors"
fi

rm -f "$out"/*
cli --format mp4 "$(page 2018)"
if [ "$status" = 0 ] && ls "$out"/*.mp4 >/dev/null 2>&1; then
  pass "a playlist in Shift_JIS read as on Linux"
else
  fail "Shift_JIS playlist: status $status: $(cat "$session/errors")"
fi

rm -f "$out"/*
cli --format mp4 --json "$base/web/hls.html"
if [ "$status" = 0 ] && grep -q '"event":"saved"' "$session/said" && ls "$out"/*.mp4 >/dev/null 2>&1; then
  pass "an HLS page"
else
  fail "HLS page: status $status"; cat "$session/said" "$session/errors"
fi

cli "$(page 1002)"
if [ "$status" = 0 ] && ls "$out" | grep -q "^Café terrace"; then
  pass "a title outside ASCII saved under its name ($(ls "$out" | grep Caf))"
else
  fail "non-ASCII title: status $status: $(ls "$out")"; cat "$session/errors"
fi

rm -f "$out"/*
cli --format mp3 "$(page 1001)"
s=$(ffprobe -v error -show_entries stream=codec_name:format_tags=title -of compact=p=0 \
  "$out/Harbour lights at dusk.mp3" 2>&1)
if [ "$status" = 0 ] && grep -q "codec_name=mp3" <<<"$s" && grep -q "title=Harbour lights at dusk" <<<"$s"; then
  pass "the sound alone as MP3, titled"
else
  fail "MP3: status $status: $s"; cat "$session/errors"
fi

cli --list "$base/web/several.html"
if [ "$status" = 0 ] && [ "$(wc -l <"$session/said")" = 5 ] &&
  head -1 "$session/said" | grep -q "/media/clip.mp4  file, 640x360, from og:video  (saved by default)"; then
  pass "the clips of a page listed"
else
  fail "--list: status $status: $(cat "$session/said" "$session/errors")"
fi

# What the Linux program refuses, with the same statuses and words.
while IFS='|' read -r path want message; do
  cli "$base$path"
  if [ "$status" = "$want" ] && grep -qF "$message" "$session/errors"; then
    pass "$path refused with $want"
  else
    fail "$path: status $status (wanted $want): $(cat "$session/errors")"
  fi
done <<'CASES'
/web/article.html|13|neither Microsoft Edge nor Google Chrome was found. Install one of them and try again.
/hls/live/index.m3u8|11|Error: This is a live stream; only finished videos can be saved.
/hls/skd/index.m3u8|12|Error: This video is protected and cannot be saved.
/dash/list/live.mpd|11|Error: This is a live stream; only finished videos can be saved.
/dash/list/protected.mpd|12|Error: This video is protected and cannot be saved.
CASES

# A page without a film in its markup is played by an engine that speaks
# the debugging pipe (here the tests' fake one): the launcher and the pipe
# of the Windows build, in the real program.
CLIPVANE_BROWSER="Z:$here/build-win/bin/clipvane_fake_engine.exe" cli "$base/web/article.html"
if [ "$status" = 4 ] && grep -qF "Error: Cant get and check video link." "$session/errors" &&
  grep -qF "Playing the page..." "$session/said"; then
  pass "a page played by an engine over its pipe"
else
  fail "the engine's pipe: status $status: $(cat "$session/errors")"
fi

# Subtitles: inside an MP4, beside the designed AVI, as on Linux.
rm -f "$out"/*
cli --subs all --format mp4 "$base/subs/page.html"
subs="$(ffprobe -v error -show_entries stream=codec_name:stream_tags=language -of compact=p=0 \
  "$out/A film with subtitles.mp4" 2>&1 | grep mov_text | tr '\n' ' ' || true)"
if [ "$status" = 0 ] && [ "$subs" = "codec_name=mov_text|tag:language=eng codec_name=mov_text|tag:language=deu " ]; then
  pass "subtitles inside an MP4: $subs"
else
  fail "subtitles in MP4: status $status, streams '$subs': $(cat "$session/errors")"
fi
rm -f "$out"/*
cli --subs en --format avi "$base/subs/page.html"
if [ "$status" = 0 ] && grep -q "Second & last" "$out/A film with subtitles.en.srt" 2>/dev/null; then
  pass "subtitles beside the AVI: $(ls "$out" | tr '\n' ' ')"
else
  fail "subtitles beside the AVI: status $status: $(ls "$out") $(cat "$session/errors")"
fi
rm -f "$out"/*

# The page's picture as the cover and its facts as tags: JPEG into MP4,
# WebP made JPEG for MP3, with the carried converter.
for job in "mp4|cover.html|A film with a cover.mp4|2024-03-05" \
  "mp3|poster.html|A stream with a poster.mp3|2023-11-30"; do
  IFS='|' read -r format page file date <<<"$job"
  cli --format "$format" "$base/subs/$page"
  said="$(ffprobe -v error -show_entries stream=codec_name:stream_disposition=attached_pic:format_tags=date \
    -of compact=p=0 "$out/$file" 2>&1 | tr -d '\r' | tr '\n' ' ' || true)"
  if [ "$status" = 0 ] && [[ "$said" == *"mjpeg|disposition:attached_pic=1"* ]] &&
    [[ "$said" == *"date=$date"* ]]; then
    pass "the page's picture and date in the $format: $said"
  else
    fail "the cover of the $format: status $status, '$said': $(cat "$session/errors")"
  fi
done
rm -f "$out"/*

# A bound on the speed over a stream's four connections, and lifted again:
# no faster than the bound allows (a slower machine only takes longer).
started=$(date +%s%N)
cli --limit-rate 1M --format original "$base/hls/ts/master.m3u8"
took=$(( ($(date +%s%N) - started) / 1000000 ))
size=$(stat -c %s "$out/master.mp4" 2>/dev/null || echo 0)
least=$(( (size - 104858) * 1000 / 1048576 ))
cli --limit-rate none "$base/media/clip.mp4"
if [ "$size" -gt 0 ] && [ "$took" -ge "$least" ]; then
  pass "--limit-rate 1M: $size bytes in $took ms (at least $least)"
else
  fail "--limit-rate 1M: $size bytes in $took ms, under $least: $(cat "$session/errors")"
fi
rm -f "$out"/*

# Titles Windows refuses as names are saved under names it accepts.
titled() { printf '%s/web/titled.html?t=%s' "$base" "$(printf '%s' "$1" | od -An -tx1 | tr -d ' \n')"; }
while IFS=';' read -r title name; do
  rm -f "$out"/*
  cli --format original "$(titled "$(printf "$title")")"
  if [ "$status" = 0 ] && [ "$(ls "$out")" = "$(printf "$name")" ]; then
    pass "the title '$title' saved as '$(ls "$out")'"
  else
    fail "the title '$title': status $status, saved: '$(ls "$out")'"; cat "$session/errors"
  fi
done <<'TITLES'
Q3: results? <draft> | final* "v2";Q3_ results_ _draft_ _ final_ _v2_.mp4
CON;CON_.mp4
aux.txt. . ;aux_.txt.mp4
lpt1.report;lpt1_.report.mp4
COM\302\262;COM\302\262_.mp4
bell\007 esc\033 end;bell_ esc_ end.mp4
TITLES

# Ctrl+C while converting: wine hands the console the interrupt.
rm -f "$out"/*
(cd "$session" && exec wine bin/clipvane-cli.exe "$(page 1004)" -o "Z:$out") \
  >"$session/said" 2>"$session/errors" &
job=$!
for _ in $(seq 300); do grep -q "Converting" "$session/said" && break; sleep 0.1; done
pid=$(pgrep -f "bin/clipvane-cli.exe" | head -1 || true)
[ -n "$pid" ] && kill -INT "$pid"
set +e
wait "$job"
status=$?
set -e
sleep 0.5
# Ended ones may wait a moment for wine to reap them: only live ones count.
converters() { ps -eo stat=,args= | awk '$1 !~ /^Z/' | grep -E "nnn.exe|ffmpeg.exe" | grep -v grep || true; }
if [ "$status" = 130 ] && [ -z "$(ls "$out")" ] && [ -z "$(converters)" ]; then
  pass "Ctrl+C while converting: 130, nothing saved, no converter left"
else
  fail "Ctrl+C: status $status, folder: $(ls "$out"), left: $(converters)"
fi

# The output closed while converting (clipvane-cli.exe ... | grep -m1): the
# job ends as on Linux, 141, nothing saved, no converter left.
rm -f "$out"/*
set +e
(cd "$session" && wine bin/clipvane-cli.exe "$(page 1004)" -o "Z:$out" 2>"$session/errors"
  echo $? >"$session/piped") | grep -m1 -q "Converting"
set -e
status=$(cat "$session/piped")
for _ in $(seq 50); do [ -z "$(converters)" ] && break; sleep 0.1; done
if [ "$status" = 141 ] && [ -z "$(ls "$out")" ] && [ -z "$(converters)" ]; then
  pass "the output closed while converting: 141, nothing saved, no converter left"
else
  fail "closed output: status $status, folder: $(ls "$out"), left: $(converters): $(cat "$session/errors")"
fi

# A full work disk, said as on Linux: a small file system mounted on the
# work folder (where this machine lets us mount one).
work="$WINEPREFIX/drive_c/tolrand_temp_folder_3"
mkdir -p "$work"
for c in "64k|5|Error: Cant download video file. No space left on device." \
  "160k|6|Error: Cant convert video file. No space left on device."; do
  IFS='|' read -r size want message <<<"$c"
  if ! mount -t tmpfs -o size="$size" tmpfs "$work" 2>/dev/null; then
    echo "SKIPPED: a full work disk (this machine does not let us mount a small file system)"
    break
  fi
  mounted="$work"
  cli "$(page 1001)"
  umount "$work"
  mounted=""
  if [ "$status" = "$want" ] && grep -qF "$message" "$session/errors"; then
    pass "a full work disk ($size): $want"
  else
    fail "full disk $size: status $status: $(cat "$session/errors")"
  fi
done

# A clip that cannot go into a full output folder leaves nothing partial
# there, is kept under a name of its own, said with Windows' backslashes,
# and the next job leaves it there.
small="$session/small-out"
mkdir -p "$small"
if mount -t tmpfs -o size=64k tmpfs "$small" 2>/dev/null; then
  mounted="$small"
  rm -f "$work"/unsaved-*
  set +e
  (cd "$session" && wine bin/clipvane-cli.exe "$(page 1001)" -o "Z:$small") >"$session/said" 2>"$session/errors"
  moved_status=$?
  set -e
  left=$(ls -A "$small")
  umount "$small"
  mounted=""
  said=$(cat "$session/errors")
  kept=$(ls "$work" | grep '^unsaved-' | head -1 || true)
  cli "$(page 1002)"
  if [ "$moved_status" = 7 ] && [ -z "$left" ] && [ -n "$kept" ] && [ -f "$work/$kept" ] &&
    grep -qF 'It is kept as "C:\tolrand_temp_folder_3\unsaved-' <<<"$said" &&
    ! grep -qF '..' <<<"$said"; then
    pass "a full output folder: 7, nothing partial left there, the clip kept as $kept after the next job"
  else
    fail "a full output folder: status $moved_status, left there '$left', kept '$kept': $said"
  fi
else
  echo "SKIPPED: a full output folder (this machine does not let us mount a small file system)"
fi

# As most people run it: a normal user (wine checks a file's rights only
# for one that is not root), in a prefix of that user's own where C:\,
# C:\windows and the program's folder cannot be written. The tool and the
# work files go under %LOCALAPPDATA%, clipvane.exe's set.txt under
# %APPDATA%\Clipvane; every format saves.
normal="$(mktemp -d /tmp/clipvane-normal-user.XXXXXX)"
normal_prefix="$normal/prefix"
if [ "$(id -u)" = 0 ]; then
  user=clipvane-user
  id "$user" >/dev/null 2>&1 || useradd -m "$user"
  chown "$user" "$normal"
  as_user() { runuser -u "$user" -- env HOME="$(getent passwd "$user" | cut -d: -f6)" \
    WINEPREFIX="$normal_prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    DISPLAY= "$@"; }
else
  user=$(id -un)
  as_user() { env WINEPREFIX="$normal_prefix" DISPLAY= "$@"; }
fi
as_user sh -c 'wineboot -i >/dev/null 2>&1; wineserver -w'
program="$normal_prefix/drive_c/Program Files/Clipvane"
as_user mkdir -p "$program" "$normal/out"
cp "$here/build-win/bin/clipvane-cli.exe" "$session/bin/hosts.ini" "$program/"
chown -R "$user" "$program"
chmod -R a-w "$program" "$normal_prefix/drive_c/windows"
chmod a-w "$normal_prefix/drive_c"
if as_user touch "$normal_prefix/drive_c/windows/probe" 2>/dev/null; then
  fail "a normal user: C:\windows could be written, so nothing here tries the fallbacks"
fi
normal_ok=1
for c in "avi|$(page 1001)|AVI" "mp4|$(page 1002)|mp4" "original|$base/web/og.html|mp4" \
  "mp3|$(page 1001)|mp3" "sound|$base/web/dash.html|m4a"; do
  IFS='|' read -r format address extension <<<"$c"
  rm -f "$normal/out"/*
  set +e
  said=$(as_user wine "C:\\Program Files\\Clipvane\\clipvane-cli.exe" --format "$format" \
    "$address" -o "Z:$normal/out" 2>&1)
  status=$?
  set -e
  if [ "$status" != 0 ] || ! ls "$normal/out"/*."$extension" >/dev/null 2>&1; then
    fail "a normal user, $format: status $status: $said"
    normal_ok=0
  fi
done
local_app="$normal_prefix/drive_c/users/$user/AppData/Local"
if [ "$normal_ok" = 1 ] && [ -f "$local_app/tolrand_yt_1/nnn.exe" ] &&
  [ -d "$local_app/tolrand_temp_folder_3" ] && [ ! -e "$normal_prefix/drive_c/tolrand_temp_folder_3" ]; then
  pass "a normal user with C:\, C:\windows and the program's folder read-only: every format saved, the tool and the work files under %LOCALAPPDATA%"
else
  fail "a normal user: the tool or the work files not where the fallbacks put them: $(ls "$local_app" 2>&1)"
fi
# clipvane.exe as the same user: in windows-ui.sh, which has the display.
as_user wineserver -k 2>/dev/null || true

. "$here/scripts/windows/windows-ui.sh"

as_user wineserver -k 2>/dev/null || true
rm -rf "$normal"

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows case(s) failed"
  exit 1
fi
echo "All Windows cases passed."
