#!/bin/sh
# Runs COMMAND with a mark in its environment that every process it starts inherits (unless one
# clears its environment), and fails when COMMAND fails or when a process carrying the mark
# outlives it: one that is still there five seconds after COMMAND ended (a process told to end
# may still be on its way out) is named, then ended (SIGTERM, SIGKILL two seconds later).
#
#   Tests/support/leaves-nothing.sh COMMAND [ARGUMENT...]
set -eu

mark="PERCH_LEAVES_NOTHING_RUN=$$-$(date +%s%N)"
status=0
env "$mark" "$@" || status=$?

marked() { # the pids of the processes that carry the mark
    grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}
left=$(marked)
waited=0
while [ -n "$left" ] && [ "$waited" -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
    left=$(marked)
done
[ -n "$left" ] || exit "$status"
for pid in $left; do
    echo "FAILED: process $pid ($(cat "/proc/$pid/comm" 2>/dev/null)) outlived $1"
done
# shellcheck disable=SC2086 # one argument a pid
kill $left 2>/dev/null || true
sleep 2
# shellcheck disable=SC2086
kill -9 $left 2>/dev/null || true
[ "$status" -ne 0 ] || status=1
exit "$status"
