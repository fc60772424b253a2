#!/usr/bin/env bash
# Builds velquor natively and for Windows and runs all tests: the native tests
# (with sanitizers), a short run of every fuzz target, then the Win32 layer
# tests and the end-to-end tests of the real program under Wine, and checks the
# zip package. Builds and tests go through the presets in CMakePresets.json.
# Exits non-zero when any step fails.
#
# Steps that do not wait for each other run side by side in tracks: the
# Windows build and then the Wine tests go first, since they take longest;
# the native build, its tests and the fuzz build run beside them at a lower
# priority, and the fuzz targets run last. Each step's output is printed
# whole at the end, followed by the time of every step.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
cd "$VELQUOR_ROOT"

JOBS=2
FUZZ_SECONDS=${VELQUOR_FUZZ_SECONDS:-20}
LOGS="$VELQUOR_ROOT/build/test-logs"
export VELQUOR_WINE_TEMPLATE="$VELQUOR_ROOT/build/wine-template"
started=$(date +%s)
failed=()
tracks=()

now() { echo $(( $(date +%s) - started )); }

# Runs one step of a track with its output in $LOGS/<step>.log and its start,
# end and exit status in $LOGS/<step>.times.
step() {
    local name=$1 from to rc
    shift
    from=$(now)
    echo "--- $name started (${from}s)"
    "$@" >"$LOGS/$name.log" 2>&1
    rc=$?
    to=$(now)
    echo "$from $to $rc" >"$LOGS/$name.times"
    if [ $rc -eq 0 ]; then
        echo "--- $name done in $((to - from))s (${to}s)"
    else
        echo "--- $name FAILED after $((to - from))s (${to}s); its output follows at the end"
    fi
    return $rc
}

# Starts a track: a shell function whose steps run one after another.
track() {
    "$@" &
    tracks+=("$!:$1")
}

# Prints the steps of a track's log files in the order they ran.
show_steps() {
    local name from to rc
    for name in "$@"; do
        [ -f "$LOGS/$name.times" ] || continue
        read -r from to rc <"$LOGS/$name.times"
        echo
        echo "=== $name ($((to - from))s, from ${from}s to ${to}s)"
        cat "$LOGS/$name.log"
        if [ "$rc" -ne 0 ]; then
            echo "=== $name FAILED (exit code $rc; log: $LOGS/$name.log)"
            failed+=("$name")
        fi
    done
}

cleanup() {
    local entry
    for entry in "${tracks[@]}"; do
        kill "${entry%%:*}" 2>/dev/null || true
    done
    wait 2>/dev/null
}
trap cleanup EXIT

rm -rf "$LOGS"
mkdir -p "$LOGS"
echo "=== Dependencies"
bash tools/setup-deps.sh --packages || { echo "setting up the dependencies failed" >&2; exit 1; }
echo "0 $(now) 0" >"$LOGS/dependencies.times"

# The Windows build, with the MinGW libpng it needs.
windows_track() {
    step windows-libpng bash tools/build-mingw-libpng.sh &&
        step windows-build sh -c "cmake --preset mingw && cmake --build --preset mingw -j$JOBS &&
                                  cmake --build --preset mingw --target package"
}

# The Wine prefix that every Wine test copies, made on a display of its own.
make_template() {
    rm -rf "$VELQUOR_WINE_TEMPLATE" "$VELQUOR_WINE_TEMPLATE.lock"
    (
        unset DISPLAY
        start_xvfb || exit 1
        trap stop_xvfb EXIT
        prepare_wine_prefix "$VELQUOR_WINE_TEMPLATE" && isolate_wine_profile "$VELQUOR_WINE_TEMPLATE"
    )
}
template_track() {
    step wine-prefix make_template
}

# The Win32 layer and end-to-end tests in lanes (jobs of the preset, or
# VELQUOR_WINE_LANES), then the package check; every test file starts its own
# Xvfb display and every test copies its own prefix from the template. Now and
# then Wine loses a key that xdotool typed (the X focus outside its desktop
# for a moment); a file that fails runs once more, and one that fails twice
# fails the run. Its first failure stays in the log.
wine_tests() {
    local rc=0
    step windows-tests ctest --preset mingw --repeat until-pass:2 ${VELQUOR_WINE_LANES:+-j "$VELQUOR_WINE_LANES"} || rc=1
    step package-check env DISPLAY= python3 tests/e2e/package_check.py --build build/windows || rc=1
    return $rc
}

# Below the Wine tests' priority: those wait on the screen and must not be
# kept from the processor.
native_track() {
    step native-build nice -n 10 sh -c "cmake --preset native && cmake --build --preset native-tests -j$JOBS" &&
        step native-tests nice -n 10 ctest --preset native
}
fuzz_build_track() {
    step fuzz-build nice -n 10 bash tools/fuzz.sh --build
}

track windows_track
track template_track
track native_track
track fuzz_build_track

# The Wine tests start once their programs and the template are there.
windows_pid=${tracks[0]%%:*}
template_pid=${tracks[1]%%:*}
native_pid=${tracks[2]%%:*}
fuzz_build_pid=${tracks[3]%%:*}
wait "$windows_pid" && windows_ok=yes || windows_ok=no
wait "$template_pid" && template_ok=yes || template_ok=no
if [ $windows_ok = yes ] && [ $template_ok = yes ]; then
    track wine_tests
    wine_pid=${tracks[4]%%:*}
fi

# The fuzz targets run last, side by side, each with a core to itself for
# its FUZZ_SECONDS, as they would alone.
wait "$native_pid"
[ -n "${wine_pid:-}" ] && wait "$wine_pid"
if wait "$fuzz_build_pid"; then
    step fuzz bash tools/fuzz.sh "$FUZZ_SECONDS"
fi

show_steps native-build native-tests fuzz-build fuzz windows-libpng windows-build wine-prefix \
    windows-tests package-check
[ $windows_ok = yes ] && [ $template_ok = yes ] || failed+=("wine-tests-not-run")

echo
echo "=== Step times (s)"
for name in dependencies windows-libpng windows-build wine-prefix windows-tests package-check \
    native-build native-tests fuzz-build fuzz; do
    if [ -f "$LOGS/$name.times" ]; then
        read -r from to rc <"$LOGS/$name.times"
        printf '%-16s %5s   from %4s to %4s\n' "$name" $((to - from)) "$from" "$to"
    else
        printf '%-16s   not run\n' "$name"
    fi
done
echo "=== Done ($(now)s, load $(cut -d' ' -f1-3 /proc/loadavg))"
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "All builds and tests passed."
