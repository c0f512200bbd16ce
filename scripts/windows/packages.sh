#!/usr/bin/env bash
# Installs what the Windows build needs (and, with --wine, what its tests
# need): the 32-bit mingw-w64 compilers with POSIX threads, the tools the
# dependencies' own builds use, and Debian's source packages to build them
# from. Does nothing that is already done.
set -euo pipefail

with_wine=0
[ "${1:-}" = "--wine" ] && with_wine=1

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-tools
  libz-mingw-w64-dev nasm dpkg-dev cmake ninja-build pkg-config autoconf automake libtool
  googletest nlohmann-json3-dev xz-utils file nsis)
if [ "$with_wine" -eq 1 ]; then
  packages+=(wine wine32:i386 fonts-wine xvfb xdotool x11-apps imagemagick ffmpeg)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

# Debian builds no mingw libcurl, libxml2 or ffmpeg: their source packages,
# from the same archive as the binary ones, are built here instead. The
# source entries are the machine's own binary entries of its release with
# "deb-src" for "deb": the same mirror, keys and options, and apt's own
# proxy settings apply as they do to every other fetch.
sources_dir=/etc/apt/sources.list.d
need_update=0
if ! ls "$sources_dir"/clipvane-sources.* >/dev/null 2>&1 &&
  ! grep -qs "^Types:.*deb-src" "$sources_dir"/*.sources &&
  ! grep -qs "^deb-src" /etc/apt/sources.list "$sources_dir"/*.list; then
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$release" ] || { echo "cannot tell this system's release from /etc/os-release" >&2; exit 1; }
  # deb822 paragraphs whose Types hold deb and whose Suites name the release.
  deb822=$({ cat "$sources_dir"/*.sources 2>/dev/null || true; } | awk -v release="$release" '
    function flush() {
      if (types ~ /(^| )deb( |$)/ && suites ~ ("(^| )" release "(-[a-z]+)?( |$)"))
        printf "Types: deb-src\n%s\n", body
      types = ""; suites = ""; body = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types); next }
    /^Suites:/ { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
    { body = body (body == "" ? "" : "\n") $0 }
    END { flush() }')
  # One-line entries of the release, as "deb [options] uri suite components".
  oneline=$({ cat /etc/apt/sources.list "$sources_dir"/*.list 2>/dev/null || true; } | awk -v release="$release" '
    $1 != "deb" { next }
    { i = 2; if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ } }
    $(i + 1) ~ ("^" release "(-[a-z]+)?$") { $1 = "deb-src"; print }')
  if [ -z "$deb822" ] && [ -z "$oneline" ]; then
    echo "no apt source of $release found to take the source packages from" >&2
    exit 1
  fi
  [ -z "$deb822" ] || printf '%s\n' "$deb822" | sed 's/^Types: deb-src$/\n&/' | sed '1{/^$/d}' |
    as_root tee "$sources_dir/clipvane-sources.sources" >/dev/null
  [ -z "$oneline" ] || printf '%s\n' "$oneline" | as_root tee "$sources_dir/clipvane-sources.list" >/dev/null
  need_update=1
fi
if [ "$with_wine" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  need_update=1
fi

if [ "${#missing[@]}" -gt 0 ] || [ "$need_update" -eq 1 ]; then
  as_root apt-get update -q
fi
if [ "${#missing[@]}" -gt 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
