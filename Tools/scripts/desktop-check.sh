#!/bin/sh
# Real panels with the agent: each panel runs on a display of its own (Xvfb; sway headless for
# waybar) with a private session bus, the agent started both before and after it. For each it
# checks through the panel's own StatusNotifierWatcher that the agent's item is registered, opens
# the menu with a click where the panel drew the icon, chooses the last job, checks that the main
# application was started for it, and keeps screenshots in BUILD-FOLDER/desktop/.
# sway refuses to run as root: run as root, the sway session (its bus, the agent, waybar) runs as
# the user nobody.
# Usage: desktop-check.sh BUILD-FOLDER [lxqt|xfce|plasma|gnome|sway]  (one panel only, when
# given)
set -u
only=${2:-}

build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
here=$(cd "$(dirname "$0")" && pwd)
shots="$build/desktop"
work=$(mktemp -d /tmp/perch-desktop.XXXXXX)
chmod 711 "$work"
mkdir -p "$shots"
pids=""
run=""
runas="" # a prefix that runs a command as the session's user, when that is not us
failures=0

# The processes whose executable lies in this run's folder: PerchScan started by the agent is not
# among those this script started, and a copy left running would make the next run's agent end
# at once (another copy of the main application runs).
run_processes() {
    [ -n "$run" ] || return 0
    for proc in /proc/[0-9]*; do
        case $(readlink "$proc/exe" 2>/dev/null) in "$run"/*) echo "${proc#/proc/}" ;; esac
    done
}

stop_all() {
    pids="$pids $(run_processes)"
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    sleep 0.5
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
    pids=""
}
trap 'stop_all; rm -rf "$work"' EXIT INT TERM

. "$here/script-helpers.sh"
ok() { echo "ok:   $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A fresh home with PerchScan.app (the agent inside), three scan jobs and the simulated scanner
# plugged in, a private session bus and an X display.
stage() { # stage NAME
    run="$work/$1"
    mkdir -p "$run/home/Library/Preferences" "$run/runtime" "$run/Applications"
    chmod 700 "$run/runtime"
    cp -a "$build/bundles/PerchScan.app" "$run/Applications/"
    [ -z "$runas" ] || chown -R "$session_user" "$run"
    export HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" XDG_RUNTIME_DIR="$run/runtime"
    export PERCH_DATA_SOURCES_DIR="$build/bundles/TWAIN Data Sources"
    export PERCH_SIM_STATE="$run/scanner.state" PERCH_SCAN_LOG="$run/PerchScan.log"
    $runas dbus-daemon --session --nofork --nopidfile --print-address=1 >"$run/bus" 2>/dev/null &
    pids="$pids $!"
    wait_for 5 test -s "$run/bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$run/bus")
    export DBUS_SESSION_BUS_ADDRESS
    cat >"$run/settings.json" <<JSON
{"ZB_ShowIcnLogInPC": true, "ZB_JobMdlArray": [
 {"ZBMenu_Num": -1, "ZBMenu_BtnState": 1},
 {"ZBMenu_Num": 1, "ZBMenu_TitleStr": "Scan_to_File", "ZBMenu_FuncType": 0},
 {"ZBMenu_Num": 2, "ZBMenu_TitleStr": "Fax & Print", "ZBMenu_FuncType": 2}]}
JSON
    $runas "$bin/perchctl" settings write --binary --id org.perch.PerchScan "$run/settings.json" \
        >/dev/null
    $runas "$bin/perchctl" scanner plug >/dev/null
}

start_x() {
    Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$run/display" >/dev/null 2>&1 &
    pids="$pids $!"
    wait_for 10 test -s "$run/display"
    DISPLAY=":$(head -n 1 "$run/display")"
    export DISPLAY QT_QPA_PLATFORM=xcb GDK_BACKEND=x11
    unset WAYLAND_DISPLAY XAUTHORITY
}

start_agent() {
    $runas "$run/Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app/Contents/MacOS/PerchAgent" \
        >"$run/agent.log" 2>&1 &
    agent=$!
    pids="$pids $agent"
}

registered() { # whether the panel's watcher lists the agent's item
    $runas gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
        RegisteredStatusNotifierItems 2>/dev/null | grep -q "StatusNotifierItem-$agent-"
}

# The screen, and a click on it, on X11 (Xvfb) or on Wayland (sway, through a virtual pointer).
shot() {
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then $runas grim "$run/grim.png" && cp "$run/grim.png" "$1"
    else import -window root "$1"; fi 2>/dev/null
}
click() { # click X Y left|right
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then printf 'move %s %s\nclick %s\nsync\n' "$1" "$2" "$3" >&4
    else xdotool mousemove "$1" "$2" sleep 0.5 click "$([ "$3" = left ] && echo 1 || echo 3)"; fi
}
# The box of the largest area where two screenshots differ (the icon, not the clock that moved
# on; the menu, not the pointer drawn elsewhere), as "W H X Y"; empty when they do not differ.
changed_box() {
    convert "$1" "$2" -compose difference -composite -threshold 0 \
        -define connected-components:verbose=true -connected-components 8 null: 2>/dev/null |
        awk '$NF ~ /255/ && $4 > area { area = $4; box = $2 } END { print box }' |
        tr 'x+' '  '
}

# The panel's watcher, there within 20 seconds.
watcher_up() {
    wait_for 20 $runas gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner org.kde.StatusNotifierWatcher
}

# With the panel up and the agent started (before or after it): the item registered, its icon
# drawn, a click on it (BUTTON) opening the menu, and a click on the last item (a job) starting
# PerchScan for that job. The icon is found where the screen changed when the agent came after
# the panel; with the agent first, at the place found that way before.
use_menu() { # use_menu NAME ORDER BUTTON
    name=$1 order=$2 button=$3
    if wait_for 20 registered; then ok "$name: the item is registered with the panel's watcher"
    else fail "$name: the item is not registered"; fi
    # Some panels draw a registered item only after reading it at leisure (GNOME's extension).
    if [ "$order" = after ]; then
        tries=15
        while :; do
            sleep 1
            shot "$shots/$name-$order-icon.png"
            box=$(changed_box "$run/panel.png" "$shots/$name-$order-icon.png")
            tries=$((tries - 1))
            [ -z "$box" ] && [ "$tries" -gt 0 ] || break
        done
        eval "icon_box_$name=\$box"
        sleep 2 # and its menu read
    else
        sleep 5
        shot "$shots/$name-$order-icon.png"
        eval "box=\${icon_box_$name:-}"
    fi
    if [ -z "$box" ]; then fail "$name: no icon drawn"; return; fi
    set -- $box
    click $(($3 + $1 / 2)) $(($4 + $2 / 2)) "$button"
    sleep 2
    shot "$shots/$name-$order-menu.png"
    menu=$(changed_box "$shots/$name-$order-icon.png" "$shots/$name-$order-menu.png")
    # A menu of six items and two separators is taller than 100 pixels in any panel.
    if [ -z "$menu" ] || [ "$(echo "$menu" | cut -d' ' -f2)" -lt 100 ]; then
        fail "$name: no menu opened ($menu)"; return
    fi
    ok "$name: a click opened the menu ($menu)"
    set -- $menu
    # The last item: a job. Its middle lies this far above the menu's lower edge.
    click $(($3 + $1 / 2)) $(($4 + $2 - ${last_item_above_edge:-12})) left
    if wait_for 15 grep -q "launch type=1" "$PERCH_SCAN_LOG"; then
        ok "$name: the job chosen started PerchScan: $(grep 'launch type' "$PERCH_SCAN_LOG")"
    else fail "$name: choosing a job started nothing"; fi
}

# check_x11 PANEL ORDER: ORDER is "after" (the agent starts after the panel) or "before".
check_x11() {
    name=$1 order=$2
    say "$name, the agent started $order the panel"
    runas="" last_item_above_edge=""
    stage "$name-$order"
    start_x
    [ "$order" = before ] && start_agent && sleep 2
    "start_$name"
    watcher_up || { fail "$name: no StatusNotifierWatcher"; stop_all; return; }
    sleep 2
    shot "$run/panel.png"
    [ "$order" = after ] && start_agent
    # The context click: the panel draws the menu it read over dbusmenu.
    use_menu "$name" "$order" right
    stop_all
}

start_lxqt() {
    mkdir -p "$XDG_CONFIG_HOME/lxqt"
    cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<'CONF'
[General]
panels=panel1
[panel1]
plugins=statusnotifier
position=Top
[statusnotifier]
type=statusnotifier
CONF
    lxqt-panel >"$run/panel.log" 2>&1 &
    pids="$pids $!"
}

start_xfce() {
    conf="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    mkdir -p "$conf"
    cat >"$conf/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
    xfce4-panel >"$run/panel.log" 2>&1 &
    pids="$pids $!"
}

# Plasma's panel: its StatusNotifierWatcher is a module of kded5, its tray a plasmoid of
# plasmashell (drawn without OpenGL). Programs the bus starts for it need the display.
start_plasma() {
    dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME
    XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 kded5 >"$run/kded.log" 2>&1 &
    pids="$pids $!"
    wait_for 20 gdbus call --session -d org.kde.kded5 -o /kded -m org.kde.kded5.loadModule \
        statusnotifierwatcher
    XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 QT_QUICK_BACKEND=software \
        plasmashell >"$run/panel.log" 2>&1 &
    pids="$pids $!"
    # The watcher comes before the panel: wait until plasmashell is there and has drawn.
    wait_for 60 gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner org.kde.plasmashell
    sleep 10
}

# GNOME Shell on X11 with the AppIndicator extension, whose watcher it serves. The shell needs a
# system bus with logind: a private bus with perch-fake-logind. It starts in the overview, which
# Escape leaves.
start_gnome() {
    dbus-daemon --session --nofork --nopidfile --print-address=1 >"$run/system-bus" 2>/dev/null &
    pids="$pids $!"
    wait_for 5 test -s "$run/system-bus"
    DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$run/system-bus")
    export DBUS_SYSTEM_BUS_ADDRESS
    "$bin/perch-fake-logind" >"$run/logind.log" 2>&1 &
    pids="$pids $!"
    gsettings set org.gnome.shell disable-user-extensions false
    gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
    XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=GNOME gnome-shell --x11 >"$run/panel.log" 2>&1 &
    pids="$pids $!"
    wait_for 60 gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner org.gnome.Shell
    sleep 8
    xdotool key Escape
    sleep 8 # the start-up notice gone
    last_item_above_edge=30 # the menu's padding and rounded corners
}

# sway headless with waybar's tray; the agent started after waybar, or before it (after sway,
# as at a login whose autostart runs before the bar). A left click opens the menu of an item that
# is a menu.
check_sway() {
    order=$1
    say "sway with waybar, the agent started $order the bar"
    runas="" session_user=""
    if [ "$(id -u)" = 0 ]; then
        session_user=nobody
        runas="setpriv --reuid=nobody --regid=nogroup --clear-groups env PATH=/usr/bin:/bin"
    fi
    stage "sway-$order"
    export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman QT_QPA_PLATFORM=wayland
    unset DISPLAY GDK_BACKEND
    mkdir -p "$XDG_CONFIG_HOME/waybar"
    printf '{"layer":"top","height":26,"modules-right":["tray"],"tray":{"icon-size":16,"spacing":4}}\n' \
        >"$XDG_CONFIG_HOME/waybar/config"
    printf 'output * resolution 1024x600\n' >"$run/sway.conf"
    [ -z "$runas" ] || chown -R "$session_user" "$run"
    $runas sway -c "$run/sway.conf" >"$run/sway.log" 2>&1 &
    pids="$pids $!"
    if ! wait_for 10 sh -c "ls '$XDG_RUNTIME_DIR'/wayland-*"; then
        fail "sway did not start: $(tail -n 1 "$run/sway.log")"; stop_all; return
    fi
    for socket in "$XDG_RUNTIME_DIR"/wayland-*; do
        case $socket in *.lock) ;; *) WAYLAND_DISPLAY=$(basename "$socket") ;; esac
    done
    export WAYLAND_DISPLAY
    mkfifo "$run/pointer"
    $runas python3 "$here/wayland-pointer.py" 1024 600 <"$run/pointer" >"$run/pointer.log" 2>&1 &
    pids="$pids $!"
    exec 4>"$run/pointer"
    [ "$order" = before ] && start_agent && sleep 2
    $runas waybar >"$run/waybar.log" 2>&1 &
    pids="$pids $!"
    if watcher_up; then
        sleep 2
        shot "$run/panel.png"
        [ "$order" = after ] && start_agent
        use_menu waybar "$order" left
    else
        fail "waybar: no StatusNotifierWatcher"
    fi
    exec 4>&-
    stop_all
    unset WAYLAND_DISPLAY WLR_BACKENDS WLR_LIBINPUT_NO_DEVICES WLR_RENDERER QT_QPA_PLATFORM
}

for order in after before; do
    for panel in lxqt xfce plasma gnome; do
        [ -z "$only" ] || [ "$only" = "$panel" ] && check_x11 "$panel" "$order"
    done
    [ -z "$only" ] || [ "$only" = sway ] && check_sway "$order"
done

say "Screenshots: $shots"
ls "$shots"
[ "$failures" -eq 0 ] && echo "desktop-check: all passed" || echo "desktop-check: $failures failed"
[ "$failures" -eq 0 ]
