#!/bin/sh
# The agent at rest, for a profiler: the agent of BUILD's bundles in a temporary home, on a private
# session bus, offscreen, with the simulated scanner plugged in and untouched (the same stage as
# rest_bench). It runs for SECONDS under COMMAND (a profiler's command line, or nothing), then its
# memory (/proc/PID/smaps_rollup), its processor time and its wake-ups (the context switches of
# its threads, /proc/PID/task/*/status) over the last SECONDS - 5 seconds are printed, and it is
# ended with SIGTERM, as a session ends it.
# With --bare before COMMAND, the floor runs instead: rest_bench's bare Qt tray program with the
# same data source.
# Usage: agent-at-rest.sh BUILD SECONDS [--bare] [COMMAND...]
#   Bench/agent-at-rest.sh build-bench 60
#   Bench/agent-at-rest.sh build-bench 60 heaptrack -o /tmp/agent.heaptrack
#   Bench/agent-at-rest.sh build-bench 60 valgrind --tool=massif --massif-out-file=/tmp/agent.massif
set -eu

build=$(cd "$1" && pwd)
seconds=$2
shift 2
bare=false
if [ "${1:-}" = --bare ]; then
    bare=true
    shift
fi
stage=$(mktemp -d /tmp/perch-rest.XXXXXX)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    sleep 0.3
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$stage"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export HOME="$stage/home" XDG_CONFIG_HOME="$stage/home/.config" XDG_RUNTIME_DIR="$stage/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$stage/Applications"
chmod 700 "$XDG_RUNTIME_DIR"
cp -a "$build/bundles/PerchScan.app" "$stage/Applications/"
agent="$stage/Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app/Contents/MacOS/PerchAgent"
export PERCH_DATA_SOURCES_DIR="$build/bundles/TWAIN Data Sources"
export PERCH_SIM_STATE="$stage/scanner.state" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

dbus-daemon --session --nofork --nopidfile --print-address=1 >"$stage/bus.address" 2>/dev/null &
pids="$pids $!"
while [ ! -s "$stage/bus.address" ]; do sleep 0.05; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$stage/bus.address")
export DBUS_SESSION_BUS_ADDRESS
"$build/bin/perchctl" scanner plug >/dev/null

simulator="$PERCH_DATA_SOURCES_DIR/PerchSimulator.ds/Contents/MacOS/PerchSimulator"
if $bare; then
    agent="$build/Bench/bare_tray"
    "$@" "$agent" "$simulator" &
else
    "$@" "$agent" &
fi
runner=$!
pids="$runner $pids"
# The agent's own process: the runner itself, or the profiler's child that runs the agent.
# Given up after 30 s, or once the runner has ended without it (an agent that stood aside).
pid=""
waited=0
while [ -z "$pid" ]; do
    if [ "$waited" -ge 300 ] || ! kill -0 "$runner" 2>/dev/null; then
        echo "agent-at-rest: the agent did not start" >&2
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
    pid=$(pgrep -n -f "^$agent" || true)
done

switches() { # the context switches of all the agent's threads so far
    cat /proc/"$pid"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
cpu_ticks() { awk '{ print $14 + $15 }' /proc/"$pid"/stat; }

sleep 5
before_switches=$(switches)
before_ticks=$(cpu_ticks)
sleep $((seconds - 5))
after_switches=$(switches)
after_ticks=$(cpu_ticks)
rest=$((seconds - 5))
hz=$(getconf CLK_TCK)

echo "== the agent at rest, pid $pid, $rest s measured after 5 s"
grep -E '^(Rss|Pss|Pss_Anon|Pss_File|Pss_Shmem|Anonymous|Private_Dirty|Shared_Clean)' \
    /proc/"$pid"/smaps_rollup
echo "the largest resident mappings (KiB, by file):"
awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "[anonymous]" : $6) }
     /^Rss:/ { rss[name] += $2 }
     END { for (n in rss) if (rss[n] >= 256) printf "%8d  %s\n", rss[n], n }' \
    /proc/"$pid"/smaps | sort -rn | head -n 25
echo "threads: $(cat /proc/"$pid"/task/*/comm | tr '\n' ' ')"
awk -v b="$before_switches" -v a="$after_switches" -v s="$rest" \
    'BEGIN { printf "wake-ups (context switches) per second: %.2f\n", (a - b) / s }'
awk -v b="$before_ticks" -v a="$after_ticks" -v s="$rest" -v hz="$hz" \
    'BEGIN { printf "processor time: %.3f %% (clock ticks of 1/%d s)\n", 100 * (a - b) / hz / s, hz }'
kill -TERM "$pid"
wait "$runner" || true
