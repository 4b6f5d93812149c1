# Shell helpers the demo and the desktop check share; sourced, never run.
# shellcheck shell=sh

say() { printf '\n\033[1m== %s\033[0m\n' "$*"; }

wait_for() { # wait_for SECONDS COMMAND...: runs COMMAND until it succeeds, or fails after SECONDS
    limit=$(($1 * 10)); shift
    while ! "$@" >/dev/null 2>&1; do
        limit=$((limit - 1))
        [ "$limit" -gt 0 ] || return 1
        sleep 0.1
    done
}
