# Shared shell helpers of the build and test scripts; sourced, not run.
# shellcheck shell=bash

VELQUOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export DEBIAN_FRONTEND=noninteractive

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# True when the Debian package is installed.
package_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Installs those of the named Debian packages that are missing.
# apt-get update runs once per process, and only when something is missing.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        package_installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    if [ -z "${VELQUOR_APT_UPDATED:-}" ]; then
        as_root apt-get update -q
        VELQUOR_APT_UPDATED=1
        export VELQUOR_APT_UPDATED
    fi
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q "${missing[@]}"
}

# Makes Debian's source package index known, derived from this machine's own
# binary package sources, when the named source package is not found. The
# test run does this in its first step, before the tracks that fetch sources
# run side by side: an apt-get update beside them would pull the index from
# under the other's feet.
ensure_source_index() {
    # No grep -q: under pipefail, apt-cache cut off by the early exit would
    # read as a failure.
    apt-cache showsrc "$1" 2>/dev/null | grep '^Package:' >/dev/null && return 0
    local ours=/etc/apt/sources.list.d/velquor-deb-src tmp f
    tmp=$(mktemp -d)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        [ "$f" = "$ours.sources" ] && continue
        # Every deb822 stanza again, now for source packages.
        sed -E 's/^Types:.*/Types: deb-src/' "$f" >>"$tmp/src.sources"
        printf '\n' >>"$tmp/src.sources"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        [ "$f" = "$ours.list" ] && continue
        grep -E '^[[:space:]]*deb[[:space:]]' "$f" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >>"$tmp/src.list" || true
    done
    [ -s "$tmp/src.sources" ] && as_root install -m 644 "$tmp/src.sources" "$ours.sources"
    [ -s "$tmp/src.list" ] && as_root install -m 644 "$tmp/src.list" "$ours.list"
    rm -rf "$tmp"
    as_root apt-get update -q
}

# Wine without its add-on installers and without desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64

VELQUOR_DESKTOP_SIZE=1024x768

# Starts Xvfb on a free display when DISPLAY is not set, and exports DISPLAY.
# VELQUOR_XVFB_PID is set when we started one; stop_xvfb ends it.
start_xvfb() {
    VELQUOR_XVFB_PID=
    [ -n "${DISPLAY:-}" ] && return 0
    local number_file number i
    # Xvfb takes a free display number itself and writes it once it accepts
    # connections, so parallel runs never end up sharing one display.
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${VELQUOR_DESKTOP_SIZE}x24" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    VELQUOR_XVFB_PID=$!
    for i in $(seq 100); do
        number=$(head -n 1 "$number_file")
        [ -n "$number" ] && break
        kill -0 "$VELQUOR_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$number_file"
    if [ -n "$number" ]; then
        export DISPLAY=":$number"
        xdpyinfo >/dev/null 2>&1 && return 0
    fi
    echo "Xvfb did not start" >&2
    return 1
}

stop_xvfb() {
    if [ -n "${VELQUOR_XVFB_PID:-}" ]; then
        kill "$VELQUOR_XVFB_PID" 2>/dev/null || true
        wait "$VELQUOR_XVFB_PID" 2>/dev/null || true
        VELQUOR_XVFB_PID=
    fi
}

# Creates the Wine prefix $1 when it does not exist yet, and makes every program
# run inside one virtual desktop of VELQUOR_DESKTOP_SIZE.
prepare_wine_prefix() {
    local prefix=$1
    if [ ! -f "$prefix/system.reg" ]; then
        mkdir -p "$prefix"
        WINEPREFIX="$prefix" wineboot -i >/dev/null 2>&1
    fi
    WINEPREFIX="$prefix" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    WINEPREFIX="$prefix" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$VELQUOR_DESKTOP_SIZE" /f >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w
}

# Wine links Desktop, Documents and the like to the Unix home folder; a test
# prefix gets plain folders of its own instead.
isolate_wine_profile() {
    local link
    for link in "$1"/drive_c/users/*/*; do
        if [ -L "$link" ]; then
            rm -f "$link"
            mkdir -p "$link"
        fi
    done
}
