#!/bin/sh
# check.sh: what `make check` runs on the tracked files: the include direction against the
# layout, clang-format (nothing to change) and shellcheck on every shell script. Runs all three and
# exits 1 when any finds something.
set -u
cd "$(dirname "$0")/../.." || exit 1

failed=0
report() {
    if [ "$2" -eq 0 ]; then
        echo "check: $1 passed"
    else
        echo "check: $1 FAILED"
        failed=1
    fi
}

Tools/scripts/check-includes.sh
report "include direction" $?

git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror
report "clang-format" $?

# Shell scripts: *.sh, and tracked files whose first line runs a shell.
git ls-files | while IFS= read -r file; do
    case "$file" in
    *.sh) printf '%s\n' "$file" ;;
    *) [ -f "$file" ] && head -n1 "$file" | grep -Eq '^#!.*/(env )?(ba|da)?sh' &&
        printf '%s\n' "$file" ;;
    esac
done | xargs shellcheck -x
report "shellcheck" $?

exit "$failed"
