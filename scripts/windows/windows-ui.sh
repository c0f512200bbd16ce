# Sourced by scripts/windows/test.sh once clipvane-cli.exe has been tried:
# the windowed program under wine on a private Xvfb display, as a person
# works it (clicks at the layout's places, typed addresses), then the
# installer. Uses test.sh's session, prefix, stand-in, pass and fail.
# Wine runs without a window manager here, so a window's geometry is its
# client area and clicks land where the layout says.

# Wine's desktop process of the runs so far knows no display: a new one.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$session/xvfb.log" 2>&1 3>"$session/display" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$session/display")"
cleanup_ui() {
  kill "$xvfb_pid" 2>/dev/null || true
  cleanup
}
trap cleanup_ui EXIT

# The id of the visible window with this caption (none: empty), waiting up
# to ten seconds for it.
window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# Waits up to five seconds for a window to go.
gone() {
  for _ in $(seq 50); do shown "$1" || return 0; sleep 0.1; done
  return 1
}
# What is on the screen, for a failure's report.
on_screen() {
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null || true); do
    printf '[%s %s] ' "$(xdotool getwindowname "$id")" "$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')"
  done
}
# Clicks at a place of a window's client area.
click() { # window left top
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
# The program's message box: captioned like the main window, but smaller.
# Waits for it (up to `seconds`) and presses its OK button.
answer_box() { # seconds
  local id="" X Y WIDTH HEIGHT SCREEN WINDOW
  for _ in $(seq $(($1 * 10))); do
    for candidate in $(xdotool search --onlyvisible --name '^Clipvane 1\.0$' 2>/dev/null || true); do
      eval "$(xdotool getwindowgeometry --shell "$candidate")"
      [ "$WIDTH" != 408 ] && id=$candidate && break
    done
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || return 1
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 18)) click 1
  # Until the box has gone: the next click must reach the window behind it.
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Clipvane 1\.0$' 2>/dev/null | grep -qx "$id" || return 0
    sleep 0.1
  done
}
# Waits (up to ten seconds) until a window stands at the place the settings
# give, within the frame's few pixels: the deferred start-up has run.
settled_at() { # window left top
  local X=0 Y=0 WIDTH HEIGHT SCREEN WINDOW
  for _ in $(seq 100); do
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ $((X - $2)) -ge 0 ] && [ $((X - $2)) -le 8 ] && [ $((Y - $3)) -ge 10 ] &&
      [ $((Y - $3)) -le 40 ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits (up to `seconds`) until a window looks other than it did when the
# wait began; keeps the two pictures as BEFORE and AFTER.
changes() { # window seconds before after
  import -window "$1" "$3" 2>/dev/null || return 1
  for _ in $(seq $(($2 * 5))); do
    sleep 0.2
    import -window "$1" "$4" 2>/dev/null || return 1
    cmp -s "$3" "$4" || return 0
  done
  return 1
}
# Types a page into the main window, unticks opening and presses Start.
start_job() { # main-window page
  click "$1" 100 98
  xdotool type --delay 2 "$2"
  click "$1" 12 234
  click "$1" 330 160
}
# Asks the running program to close, as the close box does.
close_program() {
  wine taskkill /im clipvane.exe >/dev/null 2>&1 || true
  for _ in $(seq 100); do pgrep -f 'clipvane\.exe' >/dev/null || break; sleep 0.1; done
}
windows_dir() { printf 'Z:%s\\' "$(printf '%s' "$1" | sed 's#/#\\#g')"; }

gui="$session/gui"
mkdir -p "$gui/bin" "$gui/out"
cp "$here/build-win/bin/clipvane.exe" "$session/bin/hosts.ini" "$gui/bin/"
out_shown=$(windows_dir "$gui/out")

echo "== the window suite under wine"
(cd "$session" && CLIPVANE_TEST_HOSTS="Z:$session/bin/hosts.ini" \
  wine "$here/build-win/bin/clipvane_winui_tests.exe" --gtest_brief=1) || fail "the window suite"

# A screen at 150 %: every window and control at one and a half times its
# layout's size and place, the fonts and pictures with them.
dpi_of_screen() { # dots per inch
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
echo "== the window suite at 144 DPI"
dpi_of_screen 144
if (cd "$session" && CLIPVANE_TEST_DPI=144 wine "$here/build-win/bin/clipvane_winui_tests.exe" \
  --gtest_brief=1 --gtest_filter='WindowsTest.*:ListWindowTest.*'); then
  pass "every window at 150 %: the layout scaled, laid out again when its DPI changes"
else
  fail "the windows at 144 DPI"
fi
dpi_of_screen 96

echo "== clipvane.exe on Xvfb"
(cd "$gui" && exec wine bin/clipvane.exe) >"$gui/app.log" 2>&1 &
firewall=$(window 'Windows Firewall Settings')
if [ -n "$firewall" ] && ! shown 'Clipvane 1\.0'; then
  click "$firewall" 45 44 # Start: the probe reaches the stand-in
  answer_box 15 || fail "no answer to the probe"
  codec=$(window 'Clipvane Installation')
  if [ -n "$codec" ] && ! shown 'Windows Firewall Settings'; then
    click "$codec" 22 144  # "already installed": no browser is opened
    click "$codec" 325 180 # Done
  fi
fi
main=$(window 'Clipvane 1\.0')
if [ -n "$main" ] && [ "$(od -An -c "$gui/bin/done2.txt" 2>/dev/null | tr -d ' ')" = 'Done\r\n' ] &&
  [ "$(od -An -c "$gui/bin/done.txt" 2>/dev/null | tr -d ' ')" = 'Done\r\n' ]; then
  pass "first start: the firewall window, then the codec offer, then the main window"
else
  fail "first start: main window '$main', markers: $(ls "$gui/bin")"
fi

close_program
if [ "$(sed -n 2p "$gui/bin/set.txt" 2>/dev/null | tr -d '\r')" -ge 0 ] 2>/dev/null &&
  [ "$(tr -cd '\r' <"$gui/bin/set.txt" | wc -c)" = 3 ] && head -1 "$gui/bin/set.txt" | tr -d '\r' | grep -q '\\$'; then
  pass "set.txt written on close: $(head -1 "$gui/bin/set.txt" | tr -d '\r')"
else
  fail "set.txt on close: $(od -c "$gui/bin/set.txt" 2>&1 | head -3)"
fi

# The next start takes the saved folder and place, and shows no first-run
# window; a second start meanwhile ends at once and shows nothing.
printf '%s\r\n100\r\n200\r\n' "$out_shown" >"$gui/bin/set.txt"
(cd "$gui" && exec wine bin/clipvane.exe) >"$gui/app.log" 2>&1 &
main=$(window 'Clipvane 1\.0')
# The deferred start-up moves the window about a second after it appears;
# the first-run windows would have come before that.
if [ -n "$main" ] && settled_at "$main" 200 100 && ! shown 'Windows Firewall Settings' &&
  ! shown 'Clipvane Installation'; then
  pass "the next start: no first-run window, the saved place"
else
  fail "the next start: window at $(xdotool getwindowgeometry "$main" 2>&1 | tr '\n' ' ')"
fi
set +e
(cd "$gui" && timeout 30 wine bin/clipvane.exe) >/dev/null 2>&1
second=$?
set -e
if [ "$second" = 0 ] && [ "$(xdotool search --onlyvisible --name '^Clipvane 1\.0$' | wc -l)" = 1 ]; then
  pass "a second start ends silently"
else
  fail "a second start: status $second"
fi

# A whole job: the progress window's gauges move, "Done.", the designed AVI
# in the saved folder, the main window back.
start_job "$main" "$(page 1004)"
progress=$(window 'Devad Ivava ri VIV OroR\.\.\.')
moved=no
# Twice: a window still being painted when first looked at changes once.
if [ -n "$progress" ] && changes "$progress" 60 "$gui/progress-1.png" "$gui/progress-2.png" &&
  changes "$progress" 60 "$gui/progress-2.png" "$gui/progress-3.png"; then
  moved=yes
fi
answer_box 120 || true
avi="$gui/out/Night train through the mountains.AVI"
s=$(streams "$avi")
if [ "$moved" = yes ] && gone 'Devad Ivava ri VIV OroR\.\.\.' && [ -n "$(window 'Clipvane 1\.0')" ] &&
  grep -q 'codec_name=mpeg4|codec_tag_string=divx|width=320|height=240' <<<"$s"; then
  pass "a whole job from the main window: the gauges moved, the AVI saved"
else
  fail "the window's job: progress '$progress', moved $moved, streams: $s, on the screen: $(on_screen)"
fi

start_job "$main" "$(page 2001)"
progress=$(window 'Devad Ivava ri VIV OroR\.\.\.')
# Into the slow stream: the window has moved on from its first look.
[ -n "$progress" ] && changes "$progress" 30 "$gui/cancel-1.png" "$gui/cancel-2.png" &&
  click "$progress" 340 140 # Cancel
answer_box 30 || true
if [ -n "$progress" ] && gone 'Devad Ivava ri VIV OroR\.\.\.' && [ -n "$(window 'Clipvane 1\.0')" ] &&
  ! ls "$gui/out" | grep -q "^Slow stream"; then
  pass "Cancel during the download: nothing saved, the main window back"
else
  fail "Cancel: $(ls "$gui/out"), on the screen: $(on_screen)"
fi
close_program
if head -1 "$gui/bin/set.txt" | grep -qF "$out_shown"; then
  pass "the folder kept in set.txt"
else
  fail "set.txt after the jobs: $(head -1 "$gui/bin/set.txt")"
fi

echo "== clipvane.exe as a normal user"
# Its folder, C:\ and C:\windows cannot be written (test.sh made the
# prefix): set.txt and the first-run markers go to %APPDATA%\Clipvane, where
# it also reads hosts.ini.
chmod u+w "$program"
cp "$here/build-win/bin/clipvane.exe" "$program/"
chmod a-w "$program"
roaming="$normal_prefix/drive_c/users/$user/AppData/Roaming/Clipvane"
# Where an installed program looks for hosts.ini too: the stand-in's.
as_user mkdir -p "$roaming"
cp "$session/bin/hosts.ini" "$roaming/"
chown "$user" "$roaming/hosts.ini"
run_as_user() {
  (cd "$normal" && as_user env DISPLAY="$DISPLAY" wine 'C:\Program Files\Clipvane\clipvane.exe') \
    >"$normal/app.log" 2>&1 &
}
close_user_program() {
  as_user wine taskkill /im clipvane.exe >/dev/null 2>&1 || true
  for _ in $(seq 100); do pgrep -u "$user" -f 'clipvane\.exe' >/dev/null || break; sleep 0.1; done
}
run_as_user
firewall=$(window 'Windows Firewall Settings')
if [ -n "$firewall" ]; then
  click "$firewall" 45 44
  answer_box 15 || true
  codec=$(window 'Clipvane Installation')
  [ -n "$codec" ] && click "$codec" 22 144 && click "$codec" 325 180
fi
main=$(window 'Clipvane 1\.0')
close_user_program
if [ -n "$firewall" ] && [ -n "$main" ] && [ "$(tr -cd '\r' <"$roaming/set.txt" 2>/dev/null | wc -c)" = 3 ] &&
  [ ! -e "$program/set.txt" ]; then
  pass "a normal user's first start: the first-run windows, set.txt written into %APPDATA%\\Clipvane"
else
  fail "a normal user's first start: firewall '$firewall', main '$main', $(ls "$roaming" 2>&1), on the screen: $(on_screen)"
fi
# Read back: the next start stands where set.txt says, asks nothing, and
# saves into the folder it names.
user_out_shown=$(windows_dir "$normal/out")
rm -f "$normal/out"/*
printf '%s\r\n100\r\n200\r\n' "$user_out_shown" >"$roaming/set.txt"
chown "$user" "$roaming/set.txt" 2>/dev/null || true
run_as_user
main=$(window 'Clipvane 1\.0')
if [ -n "$main" ] && settled_at "$main" 200 100 && ! shown 'Windows Firewall Settings'; then
  start_job "$main" "$(page 1001)"
  answer_box 120 || true
fi
close_user_program
if [ -f "$normal/out/Harbour lights at dusk.AVI" ] && head -1 "$roaming/set.txt" | grep -qF "$user_out_shown"; then
  pass "a normal user's next start: set.txt read back, a job saved into its folder"
else
  fail "a normal user's next start: $(ls "$normal/out"), set.txt: $(head -1 "$roaming/set.txt" 2>&1)"
fi

echo "== the installer"
installed="$WINEPREFIX/drive_c/Program Files/Clipvane"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Clipvane.lnk"
wine "$here/build-win/ClipvaneSetup.exe" /S
wineserver -w
if [ -f "$installed/clipvane.exe" ] && [ -f "$installed/clipvane-cli.exe" ] &&
  [ -f "$installed/Uninstall.exe" ] && [ -f "$shortcut" ]; then
  pass "a silent install: $(ls "$installed" | tr '\n' ' ')"
else
  fail "the install: $(ls "$installed" 2>&1)"
fi

# The installed program does the job (its first-run windows were seen, its
# hosts are the stand-in's).
cp "$session/bin/hosts.ini" "$gui/bin/done.txt" "$gui/bin/done2.txt" "$installed/"
printf '%s\r\n100\r\n200\r\n' "$out_shown" >"$installed/set.txt"
rm -f "$gui/out"/*
(cd "$gui" && exec wine "C:\\Program Files\\Clipvane\\clipvane.exe") >"$gui/app.log" 2>&1 &
main=$(window 'Clipvane 1\.0')
[ -n "$main" ] && settled_at "$main" 200 100 && start_job "$main" "$(page 1001)"
answer_box 60 || true
s=$(streams "$gui/out/Harbour lights at dusk.AVI")
if grep -q 'codec_name=mpeg4|codec_tag_string=divx|width=320|height=240' <<<"$s"; then
  pass "a job from the installed program"
else
  fail "the installed program's job: $s"
fi
close_program

rm -f "$installed/hosts.ini"
wine "$installed/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait for its work to show.
for _ in $(seq 100); do
  wineserver -w
  [ ! -e "$installed" ] && break
  sleep 0.1
done
if [ ! -e "$installed" ] && [ ! -e "$shortcut" ] && [ ! -e "$WINEPREFIX/drive_c/windows/tolrand_yt_1" ] &&
  ! wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Clipvane' >/dev/null 2>&1 &&
  [ -f "$gui/out/Harbour lights at dusk.AVI" ]; then
  pass "a silent uninstall: the program gone, the saved video kept"
else
  fail "the uninstall left: $(ls "$installed" 2>&1), shortcut $([ -e "$shortcut" ] && echo kept)"
fi
