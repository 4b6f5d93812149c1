#!/bin/sh
# The demo: the agent from its bundle beside the reference main application and the simulated
# scanner, in a temporary home, under a virtual X display with a tray host of our own. It plugs
# the scanner in, opens the agent's menu as a desktop does, presses the button, chooses a scan job
# from the menu and shows what the agent did. Pictures of the menu go to BUILD-FOLDER/demo/.
# Usage: demo.sh BUILD-FOLDER
set -eu

build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
demo=$(mktemp -d /tmp/perch-demo.XXXXXX)
pids=""

cleanup() {
    # The agent's children too: the main application it started.
    pkill -f "$demo/Applications" 2>/dev/null || true
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    sleep 0.3
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$demo"
}
# Whatever the demo started ends with it: at its end, on failure, and when interrupted.
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

. "$(cd "$(dirname "$0")" && pwd)/script-helpers.sh"
start_bus() { # start_bus NAME: a private dbus-daemon, its address in $demo/NAME.address
    # Started from this shell itself (never inside $(...)), so that its pid is kept for cleanup.
    dbus-daemon --session --nofork --nopidfile --print-address=1 >"$demo/$1.address" 2>/dev/null &
    pids="$pids $!"
    wait_for 5 test -s "$demo/$1.address"
}

say "A temporary home: $demo"
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/home/.config" XDG_RUNTIME_DIR="$demo/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$demo/Applications"
chmod 700 "$XDG_RUNTIME_DIR"
cp -a "$build/bundles/PerchScan.app" "$demo/Applications/"
agent_app="$demo/Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app"
export PERCH_DATA_SOURCES_DIR="$build/bundles/TWAIN Data Sources"
export PERCH_SIM_STATE="$demo/scanner.state"
export PERCH_SCAN_LOG="$demo/PerchScan.log"
echo "PerchScan.app, with the agent inside:  $demo/Applications/PerchScan.app"
echo "simulated data source:                 $PERCH_DATA_SOURCES_DIR/PerchSimulator.ds"

say "A desktop of its own: a private session bus, a virtual X display, a tray host"
start_bus session
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$demo/session.address")
export DBUS_SESSION_BUS_ADDRESS
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$demo/display" >/dev/null 2>&1 &
pids="$pids $!"
wait_for 10 test -s "$demo/display"
export DISPLAY=":$(head -n 1 "$demo/display")" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XAUTHORITY
"$bin/perch-tray-host" watch >"$demo/tray.log" 2>&1 &
pids="$pids $!"
wait_for 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetNameOwner string:org.kde.StatusNotifierWatcher
echo "display $DISPLAY; the tray host plays a desktop's StatusNotifier tray"
pictures="$build/demo"
mkdir -p "$pictures"
start_bus system
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$demo/system.address")
export DBUS_SYSTEM_BUS_ADDRESS
"$bin/perch-fake-logind" &
pids="$pids $!"
echo "a stand-in system bus with a logind stand-in"

say "PerchScan has been used before: its preferences hold three scan jobs"
cat >"$demo/settings.json" <<JSON
{
    "ZB_ShowIcnLogInPC": true,
    "ZB_JobMdlArray": [
        {"ZBMenu_Num": -1, "ZBMenu_BtnState": 1},
        {"ZBMenu_Num": 1, "ZBMenu_TitleStr": "Scan to Folder", "ZBMenu_FuncType": 0,
         "ZBMenu_FuncIcnsPath": "$HOME/Scans", "ZBMenu_BtnState": 1},
        {"ZBMenu_Num": 2, "ZBMenu_TitleStr": "Scan to E-mail", "ZBMenu_FuncType": 1}
    ]
}
JSON
preferences=$("$bin/perchctl" settings write --binary --id org.perch.PerchScan "$demo/settings.json")
echo "written with perchctl settings write: $preferences"
# PerchScan's own jobs file: each job scans from SANE's test backend, in a SANE configuration of
# the demo's own (Debian's dll.conf leaves the test backend out).
export SANE_CONFIG_DIR="$demo/sane"
mkdir -p "$SANE_CONFIG_DIR" "$XDG_CONFIG_HOME/perch"
echo test >"$SANE_CONFIG_DIR/dll.conf"
printf 'number_of_devices 1\ngeometry_max 300.0\ntest-picture "Color pattern"\n' \
    >"$SANE_CONFIG_DIR/test.conf"
job() { # job NUMBER TITLE KIND FOLDER
    printf '{"number": %s, "title": "%s", "picture": "", "scan": {"device": "test:0", "source": "flatbed", "mode": "colour", "resolution": 150, "pageSize": "a4"}, "destination": {"kind": "%s", "folder": "%s", "fileName": "Scan {date} {time}", "format": "pdf", "application": ""}}' "$1" "$2" "$3" "$4"
}
cat >"$XDG_CONFIG_HOME/perch/perchscan-jobs.json" <<JSON
{"version": 1, "startWhenPluggedIn": false, "keepAgentAtLogin": true, "jobs": [
 $(job -1 "Quick Scan" folder "$HOME/Scans"),
 $(job 1 "Scan to Folder" folder "$HOME/Scans"),
 $(job 2 "Scan to E-mail" email "$HOME/Scans")]}
JSON
echo "PerchScan's jobs: $XDG_CONFIG_HOME/perch/perchscan-jobs.json (scanner: SANE's test backend)"

"$bin/perchctl" scanner unplug
say "Starting the agent; the scanner is unplugged"
QT_LOGGING_RULES="perch.*.debug=true" "$agent_app/Contents/MacOS/PerchAgent" >"$demo/agent.log" 2>&1 &
agent=$!
pids="$pids $agent"
wait_for 10 grep -q "status image" "$demo/agent.log"
icon() { grep "status image" "$demo/agent.log" | tail -n 1 | sed 's/.*status image: *//; s/"//g'; }
shown=0
news() { # the main application's log lines that came since the last call
    sleep "${1:-1}"
    [ -f "$PERCH_SCAN_LOG" ] || return 0
    sed -n "$((shown + 1)),\$p" "$PERCH_SCAN_LOG" | sed 's/^/PerchScan: /'
    shown=$(wc -l <"$PERCH_SCAN_LOG")
}
echo "status icon: $(icon)"
grep -E "settings record" "$demo/agent.log" | sed 's/.*perch.settings: *//; s/^/agent: /'

say "perchctl scanner plug"
"$bin/perchctl" scanner plug
wait_for 5 sh -c "grep 'status image' '$demo/agent.log' | tail -n 1 | grep -q '\"bex_osx\"'"
echo "status icon: $(icon)"

say "The desktop opens the agent's menu: what its tray host reads over D-Bus"
wait_for 10 grep -q registered "$demo/tray.log"
"$bin/perch-tray-host" menu --picture "$pictures/menu.png" | sed 's/^/    /'
echo "(a picture of the menu as the tray draws it: $pictures/menu.png)"

say "perchctl scanner press: the agent starts PerchScan, which scans its first-scan job"
"$bin/perchctl" scanner press
if wait_for 60 grep -q "job -1 document: " "$PERCH_SCAN_LOG"; then
    "$bin/perchctl" scanner release
    news 1.5
else
    echo "PerchScan did not scan" >&2
    exit 1
fi
document=$(grep "job -1 document: " "$PERCH_SCAN_LOG" | head -n 1 | sed 's/^job -1 document: //')
echo "the document: $document"
pdfinfo "$document" | grep -E "^(Pages|Page size):" | sed 's/^/    /'
pdftoppm -png -r 40 -f 1 -l 1 -singlefile "$document" "$pictures/first-page"
echo "(its first page: $pictures/first-page.png)"

say "PerchScan quits when its job is done; the agent stays, as the preferences keep its icon"
wait_for 15 grep -q "^quit" "$PERCH_SCAN_LOG" || \
    pkill -TERM -f "$demo/Applications/PerchScan.app/Contents/MacOS/PerchScan" || true
news 1

say "Chosen from the menu: \"Scan to Folder\", job 1; the agent starts PerchScan for it"
"$bin/perch-tray-host" click "Scan to Folder"
if wait_for 60 grep -q "job 1 document: " "$PERCH_SCAN_LOG"; then
    news 1.5
else
    echo "PerchScan did not scan for the job" >&2
    exit 1
fi

say "The session ends the agent (SIGTERM): its quit sequence runs"
kill -TERM "$agent"
wait "$agent" && status=0 || status=$?
echo "agent exit status: $status"
news 1
if ls "$XDG_CONFIG_HOME/autostart/"*.desktop >/dev/null 2>&1; then
    echo "its autostart entry (the preferences say to show the icon at login):"
    sed 's/^/    /' "$XDG_CONFIG_HOME"/autostart/*.desktop
fi
say "Done; the temporary home is removed"
