#!/bin/sh
# Runs the example tree that assemble.sh laid out in OUT: the agent from inside ExampleScan.app,
# the scanner plugged in, its button pressed (the agent starts ExampleScan, which asks why) and
# released, the agent's view printed, and the agent ended (it sends ExampleScan 'quit').
# It uses the session bus it is given and a home of its own under OUT, so the user's autostart
# entries and preferences stay as they are.
# usage: run.sh OUT PERCHCTL
set -eu
[ $# -eq 2 ] || { echo "usage: $0 OUT PERCHCTL" >&2; exit 2; }
out=$(cd "$1" && pwd)
# Absolute: the agent starts ExampleScan in the folder "/".
PERCHCTL="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
export PERCHCTL
export HOME="$out/home"
export XDG_CONFIG_HOME="$HOME/.config"
export PERCH_DATA_SOURCES_DIR="$out/TWAIN Data Sources"
export EXAMPLE_SCANNER_STATE="$out/scanner-state"
export EXAMPLE_SCAN_LOG="$out/ExampleScan.log"
agent_id=com.example.ExampleScan.Agent
agent="$out/Applications/ExampleScan.app/Contents/Library/LoginItems/PerchAgent.app"
mkdir -p "$HOME"
rm -f "$EXAMPLE_SCAN_LOG"

# The scanner's state, replaced in one step so the data source never reads half of it.
scanner() { echo "$1 $2" > "$EXAMPLE_SCANNER_STATE.new"; mv "$EXAMPLE_SCANNER_STATE.new" "$EXAMPLE_SCANNER_STATE"; }
# Waits up to 10 s for a line in ExampleScan's log.
wait_log() {
    for _ in $(seq 100); do
        grep -qx "$1" "$EXAMPLE_SCAN_LOG" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "run.sh: no \"$1\" in the log" >&2
    return 1
}

scanner 0 0                              # plugged in, no press
"$agent/Contents/MacOS/PerchAgent" &
agent_pid=$!
trap 'kill $agent_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    "$PERCHCTL" agent status --id $agent_id >/dev/null 2>&1 && break
    sleep 0.1
done

scanner 0 1                              # button 1 pressed: the agent starts ExampleScan
wait_log "launch type=2 data=1"
scanner 0 0                              # released: passed on to ExampleScan
wait_log "event thZB/Cnct Parm:shor:0 PmSt:long:0 PmLa:long:1"
"$PERCHCTL" agent status --id $agent_id

kill -TERM $agent_pid                    # the session ends the agent: it sends 'quit'
wait $agent_pid || true
trap - EXIT
wait_log "quit"
echo "--- ExampleScan.log"
cat "$EXAMPLE_SCAN_LOG"
