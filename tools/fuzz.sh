#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build/fuzz and runs
# each for SECONDS (default 60), starting from the seeds in
# tests/fuzz/corpus/<target>/. Exits non-zero on any crash, leak, time-out or
# memory overrun; the input that caused it is kept in build/fuzz/findings/.
# The targets run side by side, one per core (VELQUOR_FUZZ_JOBS), each for
# the full SECONDS.
#
#     bash tools/fuzz.sh [SECONDS]
#     bash tools/fuzz.sh --build      # only build them
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
cd "$VELQUOR_ROOT"

BUILD_ONLY=no
if [ "${1:-}" = "--build" ]; then
    BUILD_ONLY=yes
    shift
fi
RUN_SECONDS=${1:-60}
TARGETS=(fuzz_settings fuzz_descriptor fuzz_picture fuzz_journal)
BUILD=build/fuzz

ensure_packages clang libclang-rt-14-dev cmake make dpkg-dev zlib1g-dev || exit 1

# libpng from Debian's source package, built with the same instrumentation, so
# that the fuzzer sees its branches too.
LIBPNG="$VELQUOR_ROOT/$BUILD/libpng"
FLAGS="-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
if [ ! -f "$LIBPNG/lib/libpng16.a" ]; then
    work="$VELQUOR_ROOT/$BUILD/libpng-src"
    rm -rf "$work" && mkdir -p "$work"
    (
        cd "$work" || exit 1
        ensure_source_index libpng1.6 || exit 1
        # The newest version first; a mirror may lack one suite's files.
        fetched=no
        for v in "" $(apt-cache showsrc libpng1.6 | sed -n 's/^Version: //p' | sort -u -r -V); do
            rm -rf ./*
            if apt-get source -q "libpng1.6${v:+=$v}" >/dev/null 2>&1; then
                fetched=yes
                break
            fi
        done
        [ $fetched = yes ] || { echo "libpng1.6 source not fetched" >&2; exit 1; }
        cd "$(find . -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)" &&
            ./configure -q --prefix="$LIBPNG" --disable-shared --enable-static CC=clang CFLAGS="$FLAGS" &&
            make -j2 libpng16.la >/dev/null &&
            make install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS \
                install-header-links install-library-links >/dev/null 2>&1
    ) || { echo "building the instrumented libpng failed" >&2; exit 1; }
    rm -rf "$work"
fi

cmake -S . -B "$BUILD" -DVELQUOR_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPNG_LIBRARY="$LIBPNG/lib/libpng16.a" \
      -DPNG_PNG_INCLUDE_DIR="$LIBPNG/include" >/dev/null &&
    cmake --build "$BUILD" -j2 || { echo "building the fuzz targets failed" >&2; exit 1; }
[ $BUILD_ONLY = yes ] && exit 0

FUZZ_JOBS=${VELQUOR_FUZZ_JOBS:-$(nproc)}
mkdir -p "$BUILD/findings"
fuzz_target() {
    local target=$1 corpus="$BUILD/corpus/$1"
    # The corpus grows in the build folder; the seeds stay as they are.
    mkdir -p "$corpus"
    "$BUILD/$target" "$corpus" "tests/fuzz/corpus/$target" \
        -max_total_time="$RUN_SECONDS" -rss_limit_mb=512 -malloc_limit_mb=256 -timeout=10 -max_len=65536 \
        -artifact_prefix="$BUILD/findings/$target-" -print_final_stats=1 2>"$BUILD/$target.log"
    echo $? >"$BUILD/$target.status"
}
for target in "${TARGETS[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$FUZZ_JOBS" ]; do
        wait -n
    done
    rm -f "$BUILD/$target.status"
    echo "=== $target for ${RUN_SECONDS}s"
    fuzz_target "$target" &
done
wait

failed=()
for target in "${TARGETS[@]}"; do
    echo "=== $target"
    if [ "$(cat "$BUILD/$target.status" 2>/dev/null)" != 0 ]; then
        failed+=("$target")
        tail -n 40 "$BUILD/$target.log"
    fi
    grep -E '^stat::number_of_executed_units' "$BUILD/$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "FUZZING FOUND FAULTS IN: ${failed[*]} (inputs in $BUILD/findings/)"
    exit 1
fi
echo "No faults found."
