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
# from the same archive as the binary ones, are built here instead.
sources=/etc/apt/sources.list.d/clipvane-sources.sources
need_update=0
if [ ! -f "$sources" ] && ! grep -rqs "^Types:.*deb-src" /etc/apt/sources.list.d/ &&
  ! grep -qs "^deb-src" /etc/apt/sources.list; then
  as_root tee "$sources" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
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
