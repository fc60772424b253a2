#!/usr/bin/env bash
# Installs what building and testing velquor needs on Debian, then builds the
# static MinGW libpng (not with --packages: tools/test.sh builds it beside
# other steps). Safe to run again: only missing pieces are installed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

ensure_packages \
    cmake g++ make libgtest-dev googletest libbenchmark-dev libpng-dev zlib1g-dev \
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
    wine wine64 xvfb xdotool imagemagick x11-utils libx11-dev dpkg-dev python3 \
    clang libclang-rt-14-dev

# Both libpng builds (MinGW, and instrumented for fuzzing) start from
# Debian's source package.
ensure_source_index libpng1.6

[ "${1:-}" = "--packages" ] && exit 0
bash "$VELQUOR_ROOT/tools/build-mingw-libpng.sh"
