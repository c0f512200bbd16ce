#!/usr/bin/env bash
# Runs the checks of .clang-tidy on every program source (not the tests,
# benchmarks or fuzz targets) of a configured build folder; any finding
# fails.
#
#   scripts/check_tidy.sh BUILD-FOLDER             the Linux build's sources
#   scripts/check_tidy.sh --windows BUILD-FOLDER   the Windows build's own
#                                                  (winui/, platform/windows/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
windows=0
if [ "${1:-}" = "--windows" ]; then
  windows=1
  shift
fi
build="$(cd "$1" && pwd)"
tidy="$(command -v clang-tidy-14 || command -v clang-tidy)"
runner="$(command -v run-clang-tidy-14 || command -v run-clang-tidy)"
extra=()
# The generated sources of moc and uic are Qt's, not ours.
sources="^$here/(platform|core|ui|cli|tools)/.*\.cpp$"
if [ "$windows" -eq 1 ]; then
  sources="^$here/(winui|platform/windows)/.*\.cpp$"
  # The cross compiler's own C++ library, as it searches for it: clang
  # finds the Windows headers for the target by itself, not GCC's library.
  extra+=(-extra-arg=--target=i686-w64-mingw32 -extra-arg=-Wno-unknown-warning-option)
  compiler=$(sed -n '/^ *"command": /{s/^ *"command": "\([^ ]*\) .*/\1/p;q}' "$build/compile_commands.json")
  while read -r folder; do
    case "$folder" in
    */c++ | */c++/*) extra+=("-extra-arg-before=-isystem$folder") ;;
    esac
  done < <(echo | "$compiler" -x c++ -E -v - 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search/p' | sed '1d;$d' | xargs -n1 realpath)
fi
"$runner" -quiet -j 2 -clang-tidy-binary "$tidy" -p "$build" "${extra[@]}" \
  "$sources" >"$build/clang-tidy.log" 2>&1 || true
# Without the terminal's colours, each finding once.
if sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E "(warning|error): " | sort -u | grep .; then
  echo "clang-tidy found the above" >&2
  exit 1
fi
echo "clang-tidy: no findings"
