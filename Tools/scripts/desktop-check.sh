#!/bin/sh
# What a user sees of the agent in real panels. Each panel runs with its stock configuration and
# its own window manager on a display of its own (Xvfb; sway headless), with a private session
# bus and accessibility bus, as an unprivileged user of its own, perchdesk-PANEL (made with
# useradd when missing; run as root, as `make desktop-check` is). For each panel:
#  1. the panel first, then the agent: the item is registered with the panel's
#     StatusNotifierWatcher, and its icon is where the screen changed (away from what changes by
#     itself, such as a clock);
#  2. a left click and a right click on the icon each open a menu that holds every item at the
#     first opening, labels as written and in order, read back from the panel's own drawing
#     through the accessibility bus (AT-SPI; where the toolkit tells nothing of an open menu, as
#     Qt's, or its names differ from the drawing, by OCR of the screenshot, ocr-menu.py), inside
#     the screen, and the same at a third opening;
#  3. the 48x16 picture of a job (three squares, red, green and blue) shows undistorted: each
#     square found in the screenshot of the menu is as wide as high;
#  4. with the scanner unplugged, the job items are disabled and that picture dimmed;
#  5. the panel restarted while the agent runs (the agent first, as at a login), and the watcher
#     alone restarted where it is a program of its own (Plasma's kded module, GNOME Shell's
#     extension, Cinnamon's xapp-sn-watcher): the item is back with its whole menu;
#  6. "Version Information" chosen opens the version panel, titled "About PerchScan", with its
#     icon;
#  7. the last job chosen starts PerchScan for that job ("launch type=1 data=3").
# Screenshots go to BUILD-FOLDER/desktop/PANEL-*.png (a failure names the one that shows it), and
# what the session's programs wrote to PANEL-session.log.
# Usage: desktop-check.sh BUILD-FOLDER [PANEL...]
#        PANEL: plasma gnome lxqt xfce mate cinnamon sway (all when none is given)
set -u
# The system's tools first (ImageMagick's convert, not another of that name).
export PATH="/usr/bin:/bin:/usr/sbin:/sbin:$PATH"

build=$(cd "${1:-build}" && pwd)
shift
panels=${*:-plasma gnome lxqt xfce mate cinnamon sway}
here=$(cd "$(dirname "$0")" && pwd)
shots="$build/desktop"
work=$(mktemp -d /tmp/perch-desktop.XXXXXX)
chmod 711 "$work"
mkdir -p "$shots"
width=1024 height=768
failures=0 passes=0
pids="" run="" user="" uid=""

. "$here/script-helpers.sh"
ok() { echo "ok:   $panel: $*"; passes=$((passes + 1)); }
fail() { echo "FAIL: $panel: $*"; failures=$((failures + 1)); }

# The processes of the session: those of its own user (it has no other), or, run without root,
# those started here and those whose program lies in the session's folder.
session_processes() {
    for proc in /proc/[0-9]*; do
        if [ -n "$uid" ]; then
            [ "$(stat -c %u "$proc" 2>/dev/null)" = "$uid" ] && echo "${proc#/proc/}"
        else
            case $(readlink "$proc/exe" 2>/dev/null) in "$run"/*) echo "${proc#/proc/}" ;; esac
        fi
    done
}
stop_session() {
    [ -f "$run/session.log" ] && cp "$run/session.log" "$shots/$panel-session.log"
    for pid in $pids $(session_processes); do kill "$pid" 2>/dev/null; done
    sleep 1
    for pid in $pids $(session_processes); do kill -9 "$pid" 2>/dev/null; done
    pids=""
}
trap 'stop_session; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs a command as the session's user; in the background with spawn, its output in the
# session's log and its process id in $! (setpriv becomes the command).
runas=""
as_user() { $runas "$@"; }
spawn() {
    $runas "$@" >>"$run/session.log" 2>&1 &
    pids="$pids $!"
}

# A user of the panel's own, a home, the bundles, three scan jobs (one with a 48x16 picture), the
# simulated scanner plugged in, a session bus and an accessibility bus.
stage() {
    run="$work/$panel" user="" uid="" runas=""
    if [ "$(id -u)" = 0 ]; then
        user="perchdesk-$panel"
        id "$user" >/dev/null 2>&1 ||
            useradd --system --user-group --no-create-home --home-dir /nonexistent \
                --shell /usr/sbin/nologin "$user"
        uid=$(id -u "$user")
        runas="setpriv --reuid=$user --regid=$user --clear-groups"
    fi
    mkdir -p "$run/home/Library/Preferences" "$run/runtime" "$run/Applications"
    chmod 700 "$run/runtime"
    cp -a "$build/bundles/PerchScan.app" "$run/Applications/"
    # The contract fixture's program in place of PerchScan's: it logs what the agent tells it and
    # scans nothing, so that a job chosen shows in the log rather than as a scan without scanner.
    cp "$build/bundles/fixtures/PerchScan.app/Contents/MacOS/PerchScan" \
        "$run/Applications/PerchScan.app/Contents/MacOS/PerchScan"
    cp -a "$build/bundles/TWAIN Data Sources" "$run/"
    cp "$build/bin/perchctl" "$build/bin/perch-fake-logind" "$here/atspi-menu.py" \
        "$here/wayland-pointer.py" "$run/"
    convert -size 16x16 xc:red xc:lime xc:blue +append "$run/three-squares.png"
    cat >"$run/settings.json" <<JSON
{"ZB_ShowIcnLogInPC": true, "ZB_JobMdlArray": [
 {"ZBMenu_Num": -1, "ZBMenu_BtnState": 1},
 {"ZBMenu_Num": 1, "ZBMenu_TitleStr": "Scan_to_File", "ZBMenu_FuncType": 0},
 {"ZBMenu_Num": 2, "ZBMenu_TitleStr": "Fax & Print", "ZBMenu_FuncType": 2},
 {"ZBMenu_Num": 3, "ZBMenu_TitleStr": "Wide picture", "ZBMenu_FuncType": 4,
  "ZBMenu_FuncIcnsPath": "$run/three-squares.png"}]}
JSON
    [ -z "$user" ] || chown -R "$user:$user" "$run"
    export HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" XDG_RUNTIME_DIR="$run/runtime"
    export XDG_DATA_HOME="$run/home/.local/share" XDG_CACHE_HOME="$run/home/.cache"
    export PERCH_DATA_SOURCES_DIR="$run/TWAIN Data Sources" LANG=C.UTF-8
    export PERCH_SIM_STATE="$run/scanner.state" PERCH_SCAN_LOG="$run/PerchScan.log"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SYSTEM_BUS_ADDRESS SESSION_MANAGER XDG_CONFIG_DIRS
    $runas dbus-daemon --session --nofork --nopidfile --print-address=1 >"$run/bus" 2>/dev/null &
    pids="$pids $!"
    wait_for 5 test -s "$run/bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$run/bus")
    export DBUS_SESSION_BUS_ADDRESS
    as_user "$run/perchctl" settings write --binary --id org.perch.PerchScan "$run/settings.json" \
        >/dev/null
    as_user "$run/perchctl" scanner plug >/dev/null
    # What the menu holds, in the agent's English texts.
    python3 - "$run/Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app" \
        >"$run/expected" <<'PY'
import plistlib, sys
with open(sys.argv[1] + "/Contents/Resources/en.lproj/Localizable.strings", "rb") as f:
    text = plistlib.load(f)
for key in ("CloseApp", "VersionInfo", "LaunchApp", "JobList_Def00"):
    print(text[key])
print("Scan_to_File\nFax & Print\nWide picture")
PY
}

start_display() {
    $runas Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp \
        3>"$run/display" >/dev/null 2>&1 &
    pids="$pids $!"
    wait_for 10 test -s "$run/display"
    DISPLAY=":$(head -n 1 "$run/display")"
    export DISPLAY QT_QPA_PLATFORM=xcb GDK_BACKEND=x11
}

# The accessibility bus, and every toolkit told to speak on it.
start_accessibility() {
    spawn /usr/libexec/at-spi-bus-launcher --launch-immediately
    wait_for 10 as_user gdbus call --session -d org.a11y.Bus -o /org/a11y/bus \
        -m org.a11y.Bus.GetAddress
    for property in IsEnabled ScreenReaderEnabled; do
        as_user gdbus call --session -d org.a11y.Bus -o /org/a11y/bus \
            -m org.freedesktop.DBus.Properties.Set org.a11y.Status "$property" '<true>' >/dev/null
    done
    for schema in org.gnome.desktop.interface org.cinnamon.desktop.interface \
        org.mate.interface; do
        as_user gsettings set "$schema" toolkit-accessibility true 2>/dev/null
    done
}

start_agent() {
    # Its registrations with the watcher logged, into PANEL-tray.log at the end.
    QT_LOGGING_RULES='perch.tray.info=true' \
        spawn "$run/Applications/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app/Contents/MacOS/PerchAgent"
    agent=$!
}

registered() {
    as_user gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
        RegisteredStatusNotifierItems 2>/dev/null | grep -q "StatusNotifierItem-$agent-"
}
watcher_up() {
    wait_for 60 as_user gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner org.kde.StatusNotifierWatcher
}

# The screen, and the pointer, on X11 (Xvfb) or on Wayland (sway, through a virtual pointer).
shot() {
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then as_user grim "$run/grim.png" && cp "$run/grim.png" "$1"
    else as_user import -window root "$run/import.png" && cp "$run/import.png" "$1"; fi 2>/dev/null
}
click() { # click X Y left|right
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then printf 'move %s %s\nclick %s\nsync\n' "$1" "$2" "$3" >&4
    else as_user xdotool mousemove "$1" "$2" sleep 0.3 click "$([ "$3" = left ] && echo 1 || echo 3)"; fi
}
# Closes a menu open: Escape, and a click on a place of the screen where nothing is.
close_menu() {
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then click $((width / 2)) $((height / 2)) left
    else as_user xdotool key Escape; fi
    sleep 1
}

# The boxes, as "W H X Y" lines, of the areas where two screenshots differ.
changed_boxes() {
    convert "$1" "$2" -compose difference -composite -threshold 0 \
        -define connected-components:verbose=true -connected-components 8 null: 2>/dev/null |
        awk '$NF ~ /255/ { print $2 }' | tr 'x+' '  '
}
# The largest area where two screenshots differ, as "X Y W H"; empty when they do not.
largest_change() { # largest_change BEFORE AFTER
    changed_boxes "$1" "$2" | awk '{ print $1 * $2, $3, $4, $1, $2 }' | sort -n | tail -n 1 |
        cut -d' ' -f2-
}

# The tray icon: of the areas that changed from BEFORE to AFTER and not between the shots of a
# NOISE pair (a clock, a load meter), those of an icon's size and shape; the largest of them that
# shows the agent's icon's green, else the largest; as "W H X Y", empty when none.
icon_box() { # icon_box BEFORE AFTER NOISE-A NOISE-B [NOISE-A NOISE-B...]
    before=$1 after=$2
    shift 2
    : >"$run/noise-boxes"
    while [ $# -ge 2 ]; do
        changed_boxes "$1" "$2" >>"$run/noise-boxes"
        shift 2
    done
    changed_boxes "$before" "$after" | while read -r w h x y; do
        [ "$w" -ge 8 ] && [ "$h" -ge 8 ] && [ "$w" -le 64 ] && [ "$h" -le 64 ] || continue
        [ $((w * 2)) -ge "$h" ] && [ $((h * 2)) -ge "$w" ] || continue
        clash=0
        while read -r nw nh nx ny; do
            [ "$x" -lt $((nx + nw)) ] && [ "$nx" -lt $((x + w)) ] &&
                [ "$y" -lt $((ny + nh)) ] && [ "$ny" -lt $((y + h)) ] && clash=1
        done <"$run/noise-boxes"
        [ "$clash" = 0 ] || continue
        green=0
        [ -n "$(color_box "$after" "#43d36a" 12% "$x" "$y" "$w" "$h")" ] && green=1
        echo "$green $((w * h)) $w $h $x $y"
    done | sort -n -k1,1 -k2,2 | tail -n 1 | cut -d' ' -f3-
}

# The menu showing now, as the panel drew it: atspi-menu.py's lines in $run/menu-NAME, its item
# labels in $run/labels-NAME; false when no menu shows. Where the accessibility bus tells of no
# menu (Qt's), the menu is the largest area that changed from $run/before.png to
# $shots/$panel-NAME.png, read by ocr-menu.py, its box kept in $run/menubox-NAME.
read_menu() { # read_menu NAME
    tries=3
    until as_user python3 "$run/atspi-menu.py" >"$run/menu-$1" 2>/dev/null; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || break
        sleep 1
    done
    if [ "$tries" = 0 ]; then
        as_user python3 "$run/atspi-menu.py" --tree >"$shots/$panel-$1-atspi.txt" 2>&1
        menubox=$(largest_change "$run/before.png" "$shots/$panel-$1.png")
        [ -n "$menubox" ] || return 1
        echo "$menubox" >"$run/menubox-$1"
        python3 "$here/ocr-menu.py" "$shots/$panel-$1.png" $menubox >"$run/menu-$1" || return 1
    fi
    sed -n 's/^item \(-\?[0-9]* \)\{4\}[01] //p' "$run/menu-$1" >"$run/labels-$1"
}
# The extents "X Y W H" of the showing item labelled LABEL in $run/menu-NAME; none on Wayland,
# where toolkits tell places within their own windows.
item_box() { # item_box NAME LABEL
    [ -z "${WAYLAND_DISPLAY:-}" ] || return 0
    awk -v label="$2" '$1 == "item" { l = $0
        sub(/^item -?[0-9]+ -?[0-9]+ -?[0-9]+ -?[0-9]+ [01] /, "", l)
        if (l == label) { print $2, $3, $4, $5; exit } }' "$run/menu-$1"
}

# The bounding box "W H X Y" of the pixels of COLOR within AREA ("X Y W H") of IMAGE; empty when
# there are none.
color_box() { # color_box IMAGE COLOR FUZZ X Y W H
    convert "$1" -crop "${6}x${7}+${4}+${5}" +repage -fuzz "$3" -fill black +opaque "$2" \
        -fill white -opaque "$2" -format '%[fx:maxima.r] %@\n' info: 2>/dev/null |
        awk '$1 > 0.5 { print $2 }' | tr 'x+' '  '
}

# Opens the menu with BUTTON on the icon and checks it (checks 2, 3), as NAME.
check_menu() { # check_menu NAME BUTTON
    name=$1 button=$2
    shot "$run/before.png"
    set -- $icon
    click $(($3 + $1 / 2)) $(($4 + $2 / 2)) "$button"
    sleep 2
    shot "$shots/$panel-$name.png"
    if ! read_menu "$name"; then
        fail "$name: no menu read from the panel's drawing (see $panel-$name.png)"
        close_menu; return 1
    fi
    drawer=$(sed -n 's/^application //p' "$run/menu-$name" | paste -sd ',')
    # An accessible name may differ from what is drawn (GTK drops the underscores of some): the
    # drawing, read by OCR, has the last word.
    if [ "$drawer" != ocr ] && ! cmp -s "$run/labels-$name" "$run/expected"; then
        if [ -n "${WAYLAND_DISPLAY:-}" ]; then
            set -- $(largest_change "$run/before.png" "$shots/$panel-$name.png")
        else
            set -- $(awk '$1 == "item" { if (!n++) { x = $2; y = $3; r = $2 + $4 }
                if ($2 + $4 > r) r = $2 + $4; b = $3 + $5 } END { print x, y, r - x, b - y }' \
                "$run/menu-$name")
        fi
        if [ $# = 4 ] && python3 "$here/ocr-menu.py" "$shots/$panel-$name.png" "$@" >"$run/ocr-$name" &&
            sed -n 's/^item \(-\?[0-9]* \)\{4\}[01] //p' "$run/ocr-$name" >"$run/ocr-labels-$name" &&
            ocr_matches "$run/ocr-labels-$name"; then
            echo "      $panel: $name: the accessible names are $(paste -sd '|' "$run/labels-$name"); the drawing reads right"
            drawer="$drawer (names), ocr (drawing)"
            cp "$run/expected" "$run/labels-$name"
        fi
    fi
    if cmp -s "$run/labels-$name" "$run/expected"; then
        ok "$name: every item, as written, drawn by $drawer: $(paste -sd '|' "$run/labels-$name")"
    elif [ "$drawer" = ocr ] && ocr_matches "$run/labels-$name"; then
        ok "$name: every item, read by OCR (which tells no '_' from ' ' and reads pictures as letters): $(paste -sd '|' "$run/labels-$name")"
    else
        fail "$name: the menu holds $(paste -sd '|' "$run/labels-$name") (see $panel-$name.png)"
    fi
    # Inside the screen: every item, where the toolkit tells its place (not on Wayland).
    if [ -z "${WAYLAND_DISPLAY:-}" ]; then
        outside=$(awk -v w="$width" -v h="$height" '$1 ~ /item|separator/ &&
            ($2 < 0 || $3 < 0 || $2 + $4 > w || $3 + $5 > h) { print }' "$run/menu-$name")
        if [ -z "$outside" ]; then ok "$name: the menu lies inside the screen"
        else fail "$name: items outside the screen: $outside (see $panel-$name.png)"; fi
    fi
    check_picture "$name"
    close_menu
}

# Whether the labels OCR read in FILE are the expected ones, in order and as many: each line holds
# its label, underscores and spaces left out (the picture beside it may read as letters).
ocr_matches() { # ocr_matches FILE
    tr -d '_ ' <"$1" | awk -v expected="$run/expected" '
        { line[NR] = $0 }
        END {
            n = 0
            while ((getline label <expected) > 0) { gsub(/[_ ]/, "", label); want[++n] = label }
            if (n != NR) exit 1
            for (i = 1; i <= n; i++) {
                if (index(line[i], want[i]) == 0) exit 1
            }
        }'
}

# Where the picture of the job "Wide picture" is in the menu read as NAME: its item's row; read by
# OCR, the row across the whole menu (OCR tells where the text is); the whole screen where no place
# is told (Wayland).
picture_area() { # picture_area NAME
    area=$(item_box "$1" "Wide picture")
    if [ -f "$run/menubox-$1" ] && [ -n "$area" ]; then
        set -- $area $(cat "$run/menubox-$1")
        area="$5 $(($2 - 4)) $7 $(($4 + 8))"
    fi
    case $area in "" | "0 0 "*) area="0 0 $width $height" ;; esac
    echo "$area"
}

# Check 3: the three squares of the 48x16 picture, in the row of its item (on Wayland, where no
# place is told, the whole screen), each as wide as high, red left of green left of blue.
check_picture() { # check_picture NAME
    area=$(picture_area "$1")
    set -- $area
    squares=""
    for color in red lime blue; do
        box=$(color_box "$shots/$panel-$name.png" "$color" 10% "$@")
        [ -n "$box" ] || { squares="$squares $color:none"; continue; }
        set -- $box "$@"
        squares="$squares $color:${1}x${2}+$3"
        [ $(($1 - $2)) -le 1 ] && [ $(($2 - $1)) -le 1 ] && [ "$1" -ge 3 ] || squares="$squares(!)"
        shift 4
    done
    case $squares in
    *none* | *"(!)"*) fail "$name: the 48x16 picture is not three squares:$squares (see $panel-$name.png)" ;;
    *) ok "$name: the 48x16 picture shows three squares, undistorted:$squares" ;;
    esac
}

# Check 4, with the scanner unplugged.
check_unplugged() {
    as_user "$run/perchctl" scanner unplug >/dev/null
    sleep 2
    shot "$run/before.png"
    set -- $icon
    click $(($3 + $1 / 2)) $(($4 + $2 / 2)) right
    sleep 2
    shot "$shots/$panel-unplugged.png"
    if read_menu unplugged; then
        disabled=$(awk '$1 == "item" && $6 == 0' "$run/menu-unplugged" | wc -l)
        if grep -q "^application ocr" "$run/menu-unplugged"; then
            echo "      $panel: unplugged: which items are disabled is not told by OCR"
        elif [ "$disabled" -ge 4 ]; then ok "unplugged: the $disabled job items are disabled"
        else fail "unplugged: $disabled items disabled, the jobs are 4 (see $panel-unplugged.png)"; fi
        area=$(picture_area unplugged)
        if [ -z "$(color_box "$shots/$panel-unplugged.png" red 10% $area)" ]; then
            ok "unplugged: the pictures are dimmed"
        else fail "unplugged: the picture shows at full strength (see $panel-unplugged.png)"; fi
    else
        fail "unplugged: no menu read (see $panel-unplugged.png)"
    fi
    close_menu
    as_user "$run/perchctl" scanner plug >/dev/null
    sleep 2
}

# Check 5's end: the item registered again, and its menu whole at the place it had.
check_back() { # check_back WHAT
    if wait_for 30 registered; then ok "$1: the item is registered again"
    else fail "$1: the item is not registered again"; return; fi
    sleep 5
    check_menu "$2" right
}

# Checks 6 and 7: items chosen from the menu opened with a right click.
choose() { # choose LABEL
    shot "$run/before.png"
    set -- "$1" $icon
    click $(($4 + $2 / 2)) $(($5 + $3 / 2)) right
    sleep 2
    shot "$shots/$panel-choose.png"
    read_menu choose || { fail "no menu to choose \"$1\" from"; return 1; }
    area=$(item_box choose "$1")
    case $area in
    "" | "0 0 "*) as_user python3 "$run/atspi-menu.py" --activate "$1" ;;
    *) set -- $area; click $(($1 + $3 / 2)) $(($2 + $4 / 2)) left ;;
    esac
}
# The version panel: its window titled "About PerchScan" (X11: as the X server names it; Wayland:
# as the accessibility bus does), and in it the main application's icon: the largest thing drawn
# on the window's background, square and at least 48 pixels.
check_version_panel() {
    choose "$(sed -n 2p "$run/expected")" || return
    title="About PerchScan"
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        found() { as_user python3 "$run/atspi-menu.py" --window "$title"; }
    else
        found() { as_user xwininfo -name "$title" | grep -q IsViewable; }
    fi
    if ! wait_for 10 found; then
        shot "$shots/$panel-version-panel.png"
        fail "no version panel titled \"$title\" (see $panel-version-panel.png)"
        return
    fi
    sleep 1
    shot "$shots/$panel-version-panel.png"
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        window=$(as_user python3 "$run/atspi-menu.py" --window "$title" | awk '$1 == "window" { print $2, $3, $4, $5 }')
    else
        window=$(as_user xwininfo -name "$title" | awk '/Absolute upper-left X/ { x = $NF }
            /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
            END { print x, y, w, h }')
    fi
    set -- $window
    icon_side=$(convert "$shots/$panel-version-panel.png" -crop "${3}x${4}+${1}+${2}" +repage \
        -fuzz 6% -fill black -opaque "$(convert "$shots/$panel-version-panel.png" \
            -format "%[pixel:p{$(($1 + 4)),$(($2 + $4 - 4))}]" info:)" -fill white +opaque black \
        -define connected-components:verbose=true -connected-components 8 null: 2>/dev/null |
        awk '$NF ~ /255/ { split($2, s, /[x+]/); print s[1] * s[2], s[1], s[2] }' |
        sort -n | tail -n 1 | awk '$2 >= 48 && ($2 - $3) ^ 2 <= 16 { print $2 }')
    if [ -n "$icon_side" ]; then ok "the version panel \"$title\" shows the ${icon_side}px icon"
    else fail "the version panel \"$title\" shows no icon (see $panel-version-panel.png)"; fi
    as_user xdotool key ctrl+w 2>/dev/null
}
check_launch() {
    choose "Wide picture" || return
    if wait_for 20 grep -q "launch type=" "$PERCH_SCAN_LOG" &&
        grep -q "launch type=1 data=3" "$PERCH_SCAN_LOG"; then
        ok "the job chosen started PerchScan: $(grep 'launch type' "$PERCH_SCAN_LOG")"
    else
        shot "$shots/$panel-launch.png"
        fail "choosing job 3 gave: $(grep 'launch type' "$PERCH_SCAN_LOG" 2>/dev/null) (see $panel-launch.png)"
    fi
}

# One panel: its session, the checks in order, its end.
check_panel() {
    say "$panel"
    stage
    if [ "$panel" = sway ]; then start_compositor || { stop_session; return; }
    else start_display; fi
    start_accessibility
    as_user dbus-update-activation-environment --all
    "start_$panel"
    watcher_up || { shot "$shots/$panel-no-watcher.png"; fail "no StatusNotifierWatcher"; stop_session; return; }
    sleep 5
    for i in 1 2 3 4; do shot "$run/noise-$i.png"; sleep 1; done
    start_agent
    if wait_for 30 registered; then ok "the item is registered with the panel's watcher"
    else fail "the item is not registered"; fi
    sleep 5
    shot "$run/noise-5.png"
    sleep 1
    shot "$shots/$panel-icon.png"
    icon=$(icon_box "$run/noise-4.png" "$shots/$panel-icon.png" \
        "$run/noise-1.png" "$run/noise-2.png" "$run/noise-2.png" "$run/noise-3.png" \
        "$run/noise-3.png" "$run/noise-4.png" "$run/noise-5.png" "$shots/$panel-icon.png")
    if [ -z "$icon" ]; then fail "no icon drawn (see $panel-icon.png)"; stop_session; return; fi
    ok "the icon: $icon"
    check_menu left-click left
    check_menu right-click right
    check_menu third-opening right
    check_unplugged
    "restart_$panel"
    check_back "the panel restarted while the agent runs" after-panel-restart
    if command -v "forget_$panel" >/dev/null 2>&1; then
        "forget_$panel"
        check_back "the watcher restarted alone" after-watcher-restart
    fi
    check_version_panel
    check_launch
    [ -n "$(grep -i 'perch.tray' "$run/session.log" | head -n 1)" ] &&
        grep -i 'perch.tray' "$run/session.log" >"$shots/$panel-tray.log"
    stop_session
    [ -z "${WAYLAND_DISPLAY:-}" ] || exec 4>&-
    unset WAYLAND_DISPLAY
}

# --- The panels, each as its desktop session starts it, with its own window manager. ---

# A private bus standing for the system bus, with perch-fake-logind answering for logind, for
# the shells that want logind.
start_logind() {
    $runas dbus-daemon --session --nofork --nopidfile --print-address=1 >"$run/system-bus" \
        2>/dev/null &
    pids="$pids $!"
    wait_for 5 test -s "$run/system-bus"
    DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$run/system-bus")
    export DBUS_SYSTEM_BUS_ADDRESS
    spawn "$run/perch-fake-logind"
}

# Plasma: kwin, kded5 (its StatusNotifierWatcher module) and plasmashell with its default
# layout, drawn without OpenGL.
start_plasma() {
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    export QT_QUICK_BACKEND=software KWIN_COMPOSE=N
    as_user dbus-update-activation-environment --all
    spawn kwin_x11
    spawn kded5
    spawn plasmashell
    plasma_shell=$!
    wait_for 60 as_user gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner org.kde.plasmashell
    sleep 10
}
restart_plasma() {
    kill "$plasma_shell"; sleep 2
    spawn plasmashell
    plasma_shell=$!
    sleep 15
}
forget_plasma() {
    as_user gdbus call --session -d org.kde.kded5 -o /kded -m org.kde.kded5.unloadModule \
        statusnotifierwatcher >/dev/null
    sleep 1
    as_user gdbus call --session -d org.kde.kded5 -o /kded -m org.kde.kded5.loadModule \
        statusnotifierwatcher >/dev/null
}

# GNOME Shell on X11 (its own window manager) with the AppIndicator extension enabled. It needs
# a system bus with logind: a private one with perch-fake-logind. It starts in the overview,
# which Escape leaves.
start_gnome() {
    start_logind
    export XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=GNOME
    as_user dbus-update-activation-environment --all
    as_user gsettings set org.gnome.shell disable-user-extensions false
    as_user gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
    gnome_start
}
gnome_start() {
    spawn gnome-shell --x11 --replace
    gnome_shell=$!
    wait_for 60 as_user gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner org.gnome.Shell
    sleep 8
    as_user xdotool key Escape
    sleep 8 # the start-up notice gone
}
restart_gnome() { kill "$gnome_shell"; sleep 2; gnome_start; }
forget_gnome() {
    as_user gnome-extensions disable ubuntu-appindicators@ubuntu.com
    sleep 2
    as_user gnome-extensions enable ubuntu-appindicators@ubuntu.com
}

# LXQt's panel with its default configuration, under Openbox as in an LXQt session.
start_lxqt() {
    # As startlxqt sets it: LXQt's default configuration lies in /usr/share/lxqt.
    export XDG_CURRENT_DESKTOP=LXQt XDG_CONFIG_DIRS=/etc:/etc/xdg:/usr/share
    as_user dbus-update-activation-environment --all
    spawn openbox
    spawn lxqt-panel
    lxqt_panel=$!
}
restart_lxqt() { kill "$lxqt_panel"; sleep 2; spawn lxqt-panel; lxqt_panel=$!; sleep 5; }

# Xfce's panel with its default configuration (as its first start offers it), under xfwm4.
start_xfce() {
    export XDG_CURRENT_DESKTOP=XFCE
    as_user dbus-update-activation-environment --all
    conf="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    as_user mkdir -p "$conf"
    as_user cp /etc/xdg/xfce4/panel/default.xml "$conf/xfce4-panel.xml"
    spawn xfwm4
    spawn xfce4-panel
    xfce_panel=$!
}
restart_xfce() { kill "$xfce_panel"; sleep 2; spawn xfce4-panel; xfce_panel=$!; sleep 5; }

# MATE's panel with its default layout, under Marco.
start_mate() {
    export XDG_CURRENT_DESKTOP=MATE
    as_user dbus-update-activation-environment --all
    spawn marco
    spawn mate-panel
    mate_panel=$!
}
restart_mate() { kill "$mate_panel"; sleep 2; spawn mate-panel; mate_panel=$!; sleep 5; }

# Cinnamon (its own window manager) with its default panel, and xapp-sn-watcher, the watcher
# its session starts, whose items its status applet shows. Like GNOME Shell, it wants logind.
start_cinnamon() {
    start_logind
    export XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=X-Cinnamon
    as_user dbus-update-activation-environment --all
    spawn cinnamon --replace
    cinnamon_shell=$!
    sleep 10
    spawn /usr/libexec/xapps/sn-watcher/xapp-sn-watcher
}
restart_cinnamon() { kill "$cinnamon_shell"; sleep 2; spawn cinnamon --replace; cinnamon_shell=$!; sleep 15; }
forget_cinnamon() {
    # The watcher that runs, whoever started it (the bus may have, on the status applet's call).
    kill "$(as_user gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetConnectionUnixProcessID org.kde.StatusNotifierWatcher |
        sed 's/^(uint32 \([0-9]*\),)$/\1/')"
    sleep 2
    spawn /usr/libexec/xapps/sn-watcher/xapp-sn-watcher
}

# sway headless with its default configuration, its bar being waybar with waybar's default
# configuration; clicked through a virtual pointer, photographed with grim.
start_compositor() {
    export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
    export QT_QPA_PLATFORM=wayland GDK_BACKEND=wayland XDG_CURRENT_DESKTOP=sway
    sed -e '/^bar {/,/^}/d' /etc/sway/config >"$run/sway.conf"
    printf 'output * resolution %sx%s\n' "$width" "$height" >>"$run/sway.conf"
    [ -z "$user" ] || chown "$user" "$run/sway.conf"
    spawn sway -c "$run/sway.conf"
    if ! wait_for 10 sh -c "ls '$XDG_RUNTIME_DIR'/wayland-* 2>/dev/null"; then
        fail "sway did not start: $(tail -n 1 "$run/session.log")"; return 1
    fi
    for socket in "$XDG_RUNTIME_DIR"/wayland-*; do
        case $socket in *.lock) ;; *) WAYLAND_DISPLAY=$(basename "$socket") ;; esac
    done
    export WAYLAND_DISPLAY
    mkfifo "$run/pointer"
    [ -z "$user" ] || chown "$user" "$run/pointer"
    $runas python3 "$run/wayland-pointer.py" "$width" "$height" <"$run/pointer" \
        >"$run/pointer.log" 2>&1 &
    pids="$pids $!"
    exec 4>"$run/pointer"
}
start_sway() { spawn waybar; waybar=$!; }
restart_sway() { kill "$waybar"; sleep 2; start_sway; sleep 5; }

for panel in $panels; do
    case $panel in
    plasma | gnome | lxqt | xfce | mate | cinnamon | sway) ;;
    *) echo "no such panel: $panel"; failures=$((failures + 1)); continue ;;
    esac
    check_panel
done

say "Screenshots: $shots"
echo "desktop-check: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
