#!/usr/bin/env bash
# The same job through clipvane-cli.exe under wine and through the Linux
# clipvane-cli, turn about: the stand-in's sixty-second clip saved as AVI,
# wall time of each, and their ratio. Needs a Linux build and the Windows
# build with its session prefix (scripts/windows/test.sh makes both).
#   bench/windows_job.sh LINUX-BUILD-FOLDER [TURNS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="$(cd "$1" && pwd)"
turns="${2:-5}"
work="$(mktemp -d)"
trap 'kill $standin 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows" "$work/out" "$work/cache"
cp "$linux_build/bin/clipvane-cli" "$work/linux/"
cp "$here/build-win/bin/clipvane-cli.exe" "$work/windows/"
"$linux_build/bin/clipvane-standin" --port 0 --hosts-ini "$work/linux/hosts.ini" \
  --cache "$work/cache" >"$work/standin.log" 2>&1 &
standin=$!
for _ in $(seq 100); do grep -q "vid=1005" "$work/standin.log" && break; sleep 0.1; done
cp "$work/linux/hosts.ini" "$work/windows/"
page=$(grep -o "http://[^ ]*vid=1005[^ ]*" "$work/standin.log")
export WINEPREFIX="$here/build-win/session/prefix" WINEARCH=win32 WINEDEBUG=-all

seconds() { # command...: its wall time
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  rm -f "$work/out"/*
  echo "$end - $start" | bc
}
# The first turn of each fills the caches (the stand-in's clip, the tool folder).
seconds "$work/linux/clipvane-cli" "$page" -o "$work/out" >/dev/null
seconds wine "$work/windows/clipvane-cli.exe" "$page" -o "Z:$work/out" >/dev/null
linux=() windows=()
for _ in $(seq "$turns"); do
  linux+=("$(seconds "$work/linux/clipvane-cli" "$page" -o "$work/out")")
  windows+=("$(seconds wine "$work/windows/clipvane-cli.exe" "$page" -o "Z:$work/out")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
l=$(median "${linux[@]}")
w=$(median "${windows[@]}")
printf 'sixty-second clip to AVI, median of %d turns each, taken in turn\n' "$turns"
printf '  Linux clipvane-cli            %6.2f s   (%s)\n' "$l" "${linux[*]}"
printf '  clipvane-cli.exe under wine   %6.2f s   (%s)\n' "$w" "${windows[*]}"
printf '  ratio wine / Linux            %6.2f\n' "$(echo "$w / $l" | bc -l)"
