#!/usr/bin/env bash
# Builds the 32-bit Windows programs into build-win/bin/ and their installer
# build-win/ClipvaneSetup.exe: installs the cross compilers and NSIS, builds
# libxml2, libcurl (Schannel), LAME, x264 and a small ffmpeg from Debian's
# source packages as static 32-bit libraries and programs, keeps them in a
# cache outside the clone keyed by their versions (a second run only builds
# the project), then cross-builds the project and makes the installer.
#
#   scripts/windows/build.sh            the programs
#   scripts/windows/build.sh --tests    the programs and the test suites
#
# CLIPVANE_WINDOWS_CACHE names the cache (default ~/.cache/clipvane-windows).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$here"

tests=OFF
[ "${1:-}" = "--tests" ] && tests=ON

./scripts/windows/packages.sh

host=i686-w64-mingw32
jobs=2
cache="${CLIPVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/clipvane-windows}"
mkdir -p "$cache/sources"
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
# Nothing of the build machine's own libraries may leak into a Windows link.
export PKG_CONFIG_LIBDIR="" PKG_CONFIG_PATH=""

log() { printf '%(%H:%M:%S)T  %s\n' -1 "$*"; }

# The version apt-get source would fetch, read from its .dsc name.
source_version() {
  apt-get source --print-uris -qq "$1" | awk '/\.dsc/ { print $2 }' |
    sed -e "s/^$1_//" -e 's/\.dsc$//'
}

# Unpacks a source package into a fresh folder and prints its path.
unpack() { # package version
  local dir="$cache/sources/$1-$2"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" "$cache/sources/download-$1"
    mkdir -p "$cache/sources/download-$1"
    # The version is only the key here: apt-get fetches the one it printed.
    (cd "$cache/sources/download-$1" && apt-get source -qq --download-only "$1" >/dev/null 2>&1 &&
      dpkg-source -q -x ./*.dsc "$dir" >/dev/null 2>&1) ||
      { echo "cannot fetch the source package $1" >&2; exit 1; }
    rm -rf "$cache/sources/download-$1"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# Runs a build step once per key: $cache/<key>/ is its prefix, kept once done.
built() { [ -f "$cache/$1/.done" ]; }
# A dependency's build speaks into its log, kept in the cache; a failed one
# shows the log's end and where the whole of it is.
logs="$cache/logs"
mkdir -p "$logs"
building=""
show_failed_build() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -n "$building" ]; then
    echo "building $building failed; the end of its log, $logs/$building.log:" >&2
    tail -n 40 "$logs/$building.log" >&2
  fi
}
trap show_failed_build EXIT
finish() { touch "$cache/$1/.done"; }

libxml2_version=$(source_version libxml2)
curl_version=$(source_version curl)
lame_version=$(source_version lame)
x264_version=$(source_version x264)
ffmpeg_version=$(source_version ffmpeg)
# The ffmpeg key carries its configuration too: changing the parts it is
# built with must build it again.
ffmpeg_parts_hash=$(sha1sum "$here/scripts/windows/ffmpeg-parts.txt" | cut -c1-8)

libxml2_key="libxml2-$libxml2_version"
curl_key="curl-$curl_version"
lame_key="lame-$lame_version"
x264_key="x264-$x264_version"
ffmpeg_key="ffmpeg-$ffmpeg_version-lame-$lame_version-x264-$x264_version-$ffmpeg_parts_hash"

if ! built "$libxml2_key"; then
  log "libxml2 $libxml2_version"
  building=$libxml2_key
  {
    src=$(unpack libxml2 "$libxml2_version") || exit 1
    prefix="$cache/$libxml2_key"
    rm -rf "$prefix" "$src/build-win"
    mkdir -p "$src/build-win"
    # Debian's patches touch Makefile.am; its generated files stand as they are.
    find "$src" -name Makefile.am -exec touch -r "$src/Makefile.in" {} +
    touch "$src/configure" "$src/aclocal.m4" "$src/config.h.in" "$src"/Makefile.in "$src"/*/Makefile.in
    (cd "$src/build-win" && ../configure -q --host=$host --prefix="$prefix" --enable-static \
      --disable-shared --without-python --without-iconv --without-lzma --without-zlib \
      --without-http --without-ftp --without-modules --without-threads --without-debug \
      --without-catalog --without-docbook &&
      make -s -j$jobs && make -s install)
  } >"$logs/$libxml2_key.log" 2>&1
  building=""
  finish "$libxml2_key"
fi

if ! built "$curl_key"; then
  log "libcurl $curl_version"
  building=$curl_key
  {
    src=$(unpack curl "$curl_version") || exit 1
    prefix="$cache/$curl_key"
    rm -rf "$prefix" "$src/build-win"
    cmake -S "$src" -B "$src/build-win" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
      -DCMAKE_C_COMPILER=$CC -DCMAKE_RC_COMPILER=$host-windres -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
      -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF \
      -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF \
      -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF \
      -DENABLE_UNIX_SOCKETS=OFF -DHTTP_ONLY=ON -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none
    cmake --build "$src/build-win" --parallel $jobs
    cmake --install "$src/build-win"
  } >"$logs/$curl_key.log" 2>&1
  building=""
  finish "$curl_key"
fi

if ! built "$lame_key"; then
  log "LAME $lame_version"
  building=$lame_key
  {
    src=$(unpack lame "$lame_version") || exit 1
    prefix="$cache/$lame_key"
    rm -rf "$prefix"
    (cd "$src" && ./configure -q --host=$host --prefix="$prefix" --enable-static --disable-shared \
      --disable-frontend --disable-decoder --disable-gtktest &&
      make -s -j$jobs && make -s install)
  } >"$logs/$lame_key.log" 2>&1
  building=""
  finish "$lame_key"
fi

if ! built "$x264_key"; then
  log "x264 $x264_version"
  building=$x264_key
  {
    src=$(unpack x264 "$x264_version") || exit 1
    prefix="$cache/$x264_key"
    rm -rf "$prefix"
    (cd "$src" && ./configure --host=$host --cross-prefix=$host- --prefix="$prefix" \
      --enable-static --disable-cli --disable-opencl --disable-lavf --disable-swscale \
      --disable-ffms --disable-gpac --disable-lsmash --bit-depth=8 --chroma-format=420 &&
      make -s -j$jobs && make -s install-lib-static)
  } >"$logs/$x264_key.log" 2>&1
  building=""
  finish "$x264_key"
fi

if ! built "$ffmpeg_key"; then
  log "ffmpeg $ffmpeg_version"
  building=$ffmpeg_key
  {
    src=$(unpack ffmpeg "$ffmpeg_version") || exit 1
    prefix="$cache/$ffmpeg_key"
    rm -rf "$prefix" "$src/build-win"
    mkdir -p "$src/build-win"
    mapfile -t parts < <(grep -v '^#' "$here/scripts/windows/ffmpeg-parts.txt" | grep .)
    (cd "$src/build-win" &&
      PKG_CONFIG_LIBDIR="$cache/$x264_key/lib/pkgconfig" ../configure --prefix="$prefix" \
        --target-os=mingw32 --arch=x86 --cross-prefix=$host- --enable-cross-compile \
        --cc=$CC --cxx=$CXX --pkg-config=pkg-config --pkg-config-flags=--static \
        --extra-cflags="-I$cache/$lame_key/include -I$cache/$x264_key/include" \
        --extra-ldflags="-L$cache/$lame_key/lib -L$cache/$x264_key/lib -static" \
        --enable-static --disable-shared --enable-gpl --enable-libmp3lame --enable-libx264 \
        --disable-everything --disable-autodetect --enable-w32threads --enable-zlib \
        --disable-doc --disable-ffplay --disable-network --disable-debug --disable-devices \
        "${parts[@]}" &&
      make -s -j$jobs && make -s install)
  } >"$logs/$ffmpeg_key.log" 2>&1
  building=""
  finish "$ffmpeg_key"
fi

# The header-only JSON library: Debian's headers, in a folder of their own so
# that the build machine's include folder stays out of the Windows build.
json_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
json_key="nlohmann-json-$json_version"
if ! built "$json_key"; then
  mkdir -p "$cache/$json_key/include"
  cp -r /usr/include/nlohmann "$cache/$json_key/include/"
  finish "$json_key"
fi

log "Clipvane"
build="$here/build-win"
# Found libraries are remembered by CMake: a cache elsewhere or a newer
# version must be looked for afresh (the objects stay).
rm -f "$build/CMakeCache.txt"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" \
  -DCLIPVANE_WINDOWS_PREFIXES="$cache/$libxml2_key;$cache/$curl_key;$cache/$json_key" \
  -DCLIPVANE_WINDOWS_FFMPEG="$cache/$ffmpeg_key/bin" -DCLIPVANE_TESTS=$tests \
  -DCLIPVANE_WERROR=ON >/dev/null
cmake --build "$build" --parallel $jobs
log "the installer"
makensis -V2 -DOUT="$build/ClipvaneSetup.exe" -DBIN="$build/bin" -DHELP="$here/resources/help.htm" \
  -DICON="$here/resources/pictures/clipvane.ico" "$here/resources/windows/installer.nsi"
log "done: $(cd "$build/bin" && ls ./*.exe | tr '\n' ' ') ClipvaneSetup.exe"
