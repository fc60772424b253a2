#!/usr/bin/env bash
# Makes the pictures under docs/ anew from the built velquor.exe under Wine, in
# fresh prefixes, with the end-to-end harness (tools/screenshots.py). Needs the
# Windows build in build/windows, as `bash tools/test.sh` leaves it; uses the
# test prefix template build/wine-template when it is there. Without a DISPLAY
# the harness starts its own Xvfb. Arguments go on to the script, for example
# the name of one session: Screenshots.test_first_run_in_both_skins.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
cd "$VELQUOR_ROOT"

if [ ! -f build/windows/velquor.exe ]; then
    echo "build/windows/velquor.exe is missing: run bash tools/test.sh (or the mingw preset) first" >&2
    exit 1
fi
if [ -z "${VELQUOR_WINE_TEMPLATE:-}" ] && [ -f build/wine-template/system.reg ]; then
    export VELQUOR_WINE_TEMPLATE="$VELQUOR_ROOT/build/wine-template"
fi
python3 tools/screenshots.py --build build/windows "$@"
