#!/usr/bin/env bash
# Cross-compiles the printer commands for 32-bit Windows. Usage: cross-build.sh BUILD-DIR CODE-PAGE-DATA NLOHMANN-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$here/mingw-i686.cmake" \
    -DVOREL_CODE_PAGE_DATA="$2" -DVOREL_NLOHMANN_DIR="$3" >/dev/null
fi
cmake --build "$build"
file "$build/vorel-printer-cli.exe" | grep -q 'PE32 executable.*Intel 80386'
