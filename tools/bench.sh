#!/usr/bin/env bash
# Builds the Windows program, the floor program and the probe, then measures
# velquor.exe against the floor side by side in one Wine session (see
# BENCHMARKS.md). Run on demand; the figures are timings and never decide a
# test. Arguments go to tools/bench/bench.py (--pairs, --idle, --reveals).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
cd "$VELQUOR_ROOT"

bash tools/setup-deps.sh
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE="$VELQUOR_ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
cmake --build build/windows -j2 --target velquor velquor-floor velquor-probe velquor-inspect velquor-mark

start_xvfb
trap stop_xvfb EXIT
export VELQUOR_WINE_TEMPLATE="${VELQUOR_WINE_TEMPLATE:-$VELQUOR_ROOT/build/wine-template}"
python3 tools/bench/bench.py --build build/windows "$@"
