#!/usr/bin/env bash
# The rooms of src/ stand on each other as floors: a file includes headers of
# its own room and of the rooms below it, never of one above, so no two rooms
# use each other. Prints every include that reaches up and exits non-zero when
# one does; the backend's entry point, which starts the program, is the one
# allowed. Usage: check-floors.sh [source folder]; ctest runs it.
set -uo pipefail
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" || exit 2

# From the ground up.
FLOORS="platform store skin ring commands app"
ALLOWED="src/platform/win32_entry.cpp app/startup.h"

failed=0
for entry in src/*; do
    case " $FLOORS " in
    *" ${entry#src/} "*) [ -d "$entry" ] && continue ;;
    esac
    echo "$entry: lies in no room of the floors ($FLOORS)"
    failed=1
done

find src -name '*.h' -o -name '*.cpp' | LC_ALL=C sort | xargs awk -v floors="$FLOORS" -v allowed="$ALLOWED" '
BEGIN {
    count = split(floors, names, " ")
    for (i = 1; i <= count; i++)
        level[names[i]] = i
}
FNR == 1 {
    split(FILENAME, parts, "/")
    room = parts[2]
}
/^[ \t]*#[ \t]*include[ \t]*["<]/ {
    line = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
    quoted = substr(line, 1, 1) == "\""
    header = substr(line, 2)
    sub(/[">].*/, "", header)
    split(header, parts, "/")
    to = index(header, "/") ? parts[1] : ""
    if (!(to in level)) {
        # A system header; one of ours names its room.
        if (quoted) {
            print FILENAME ":" FNR ": includes \"" header "\", which names no room"
            failed = 1
        }
        next
    }
    if (!(room in level) || level[to] <= level[room])
        next
    if (FILENAME " " header == allowed) {
        print FILENAME ":" FNR ": includes \"" header "\" (" room " below " to "; allowed: the entry point)"
        next
    }
    print FILENAME ":" FNR ": includes \"" header "\", but " to " lies above " room
    failed = 1
}
END { exit failed }
' || failed=1
exit $failed
