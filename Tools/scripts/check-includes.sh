#!/bin/sh
# check-includes.sh: the include direction of Sources/ and Apps/PerchScan/ against the layout
# that Sources/README.md draws.
#
# Each folder of Sources/ (each of Sources/platform/) is one library, its headers included by
# their path from Sources/. The floors are the lines of the README's drawing, from the top: a
# library includes its own floor or those below, never one above, and no libraries include each
# other round a loop. PerchScan (Apps/PerchScan/, one library a folder, included by their path
# from Apps/) stands on the platform only. A bare name is a header of the folder itself, a
# vendor's header (include/) or one of a tool's library (Tools/*/). Prints each breach and exits
# 1 when there is one.
set -eu
cd "$(dirname "$0")/../.."

edges=$(mktemp)
problems=$(mktemp)
trap 'rm -f "$edges" "$problems"' EXIT

# The awk program's $ fields are its own. xargs may run it more than once: it appends.
# shellcheck disable=SC2016
git ls-files 'Sources/*.h' 'Sources/*.cpp' 'Apps/*.h' 'Apps/*.cpp' | xargs awk \
    -v known="$(git ls-files Sources Apps include Tools | tr '\n' ' ')" \
    -v edges="$edges" -v problems="$problems" '
    function library(path) {
        # platform/X and PerchScan/X are libraries; PerchScan/main.cpp is the program.
        n = split(path, part, "/")
        if (part[1] == "platform" || part[1] == "PerchScan")
            return n > 2 ? part[1] "/" part[2] : part[1]
        return part[1]
    }
    function dir(path) { sub(/\/[^\/]*$/, "", path); return path }
    BEGIN {
        n = split(known, files, " ")
        for (i = 1; i <= n; ++i) {
            have[files[i]] = 1
            base = files[i]
            sub(/^.*\//, "", base)
            sub(/\.in$/, "", base)
            if (files[i] ~ /^(include|Tools\/[^\/]+)\/[^\/]+$/)
                outside[base] = 1
        }
        # The drawing: an indented block of lines naming libraries before a wide gap ("agent",
        # "-> menu, link, login, panel", "-> platform/*"); a floor per line, 1 at the top.
        while ((getline line < "Sources/README.md") > 0) {
            if (line !~ /^    /) {
                if (floors) break
                continue
            }
            sub(/^ +/, "", line); sub(/^-> /, "", line); sub(/  .*/, "", line)
            ++floors
            m = split(line, names, /, */)
            for (i = 1; i <= m; ++i)
                floor[names[i]] = floors
        }
        if (!floors)
            print "check-includes: no drawing of the folders in Sources/README.md" >> problems
    }
    function floorOf(lib) {
        if (lib in floor) return floor[lib]
        if (lib ~ /^platform\// && ("platform/*" in floor)) return floor["platform/*"]
        return 0
    }
    match($0, /^[ \t]*#[ \t]*include[ \t]*"[^"]+"/) {
        included = $0
        sub(/^[^"]*"/, "", included); sub(/".*$/, "", included)
        root = FILENAME ~ /^Apps\// ? "Apps/" : "Sources/"
        from = library(substr(FILENAME, length(root) + 1))
        if (included !~ /\//) {
            if ((dir(FILENAME) "/" included) in have || included in outside || included ~ /^ui_/)
                next
        } else if (("Sources/" included) in have || ("Apps/" included) in have) {
            to = library(included)
            if (to != from) pair[from " " to] = 1
            next
        }
        printf "check-includes: %s includes \"%s\", not a header by its path from Sources/ or Apps/\n", FILENAME, included >> problems
    }
    END {
        for (p in pair) {
            split(p, ends, " ")
            print p >> edges
            if (ends[1] ~ /^PerchScan/) {
                if (ends[2] !~ /^(PerchScan|platform)\//)
                    printf "check-includes: %s includes %s: PerchScan stands on the platform only\n", ends[1], ends[2] >> problems
            } else if (ends[2] ~ /^PerchScan/) {
                printf "check-includes: %s includes PerchScan'"'"'s %s\n", ends[1], ends[2] >> problems
            } else if (!floorOf(ends[1]) || !floorOf(ends[2])) {
                printf "check-includes: %s -> %s: a library the drawing in Sources/README.md does not name\n", ends[1], ends[2] >> problems
            } else if (floorOf(ends[2]) < floorOf(ends[1])) {
                printf "check-includes: %s includes %s, which stands above it\n", ends[1], ends[2] >> problems
            }
        }
    }
'

sort -u -o "$edges" "$edges"

# A loop among libraries, at any floor.
if ! tsort "$edges" >/dev/null 2>"$problems.loop"; then
    echo "check-includes: libraries include each other round a loop:" >>"$problems"
    sed 's/^tsort: /  /' "$problems.loop" >>"$problems"
fi
rm -f "$problems.loop"

if [ -s "$problems" ]; then
    cat "$problems"
    exit 1
fi
echo "check-includes: $(wc -l <"$edges") edges between libraries, all downward, no loop"
