#!/bin/sh
# Lays out the example vendor tree from a built or installed Perch agent bundle:
#   OUT/Applications/ExampleScan.app                       the main application, agent inside
#   OUT/TWAIN Data Sources/ExampleScanner.ds               the data source
#   OUT/etc/xdg/autostart/com.example.ExampleScan.Agent.desktop
#                                                          the system-wide autostart entry
# usage: assemble.sh AGENT_BUNDLE PERCH_INCLUDE_DIR OUT
#   AGENT_BUNDLE       e.g. build/bundles/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app
#   PERCH_INCLUDE_DIR  the folder holding PerchDataSource.h (a build's build/include, or
#                      /usr/include once installed)
# Needs python3 (its plistlib sets the agent's keys).
set -eu
[ $# -eq 3 ] || { echo "usage: $0 AGENT_BUNDLE PERCH_INCLUDE_DIR OUT" >&2; exit 2; }
agent=$1
include=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
app="$out/Applications/ExampleScan.app"
ds="$out/TWAIN Data Sources/ExampleScanner.ds"
autostart="$out/etc/xdg/autostart"

# 1. The main application's bundle: Info.plist, the program named by CFBundleExecutable (which
#    must carry the bundle's name: the agent looks for ExampleScan.app/Contents/MacOS/ExampleScan),
#    the script its system-wide autostart entry runs, and its resources.
mkdir -p "$app/Contents/MacOS" "$app/Contents/Resources" "$app/Contents/Library/LoginItems"
cp "$here/ExampleScan/Info.plist" "$app/Contents/Info.plist"
for program in ExampleScan start-agent-at-login; do
    cp "$here/ExampleScan/$program" "$app/Contents/MacOS/$program"
    chmod 755 "$app/Contents/MacOS/$program"
done
cp "$here/ExampleScan/settings.json" "$app/Contents/Resources/settings.json"

# 2. The agent's bundle inside it: the built bundle as it is, with the vendor's keys
#    (PerchAgent-keys.plist) set in its Info.plist; the built keys stay, CFBundleIconFile among
#    them, so the version panel shows the agent's icon.
agent_copy="$app/Contents/Library/LoginItems/PerchAgent.app"
rm -rf "$agent_copy"
cp -R "$agent" "$agent_copy"
python3 - "$agent_copy/Contents/Info.plist" "$here/PerchAgent-keys.plist" <<'PYTHON'
import plistlib
import sys

info_path, keys_path = sys.argv[1:]
with open(info_path, "rb") as f:
    info = plistlib.load(f)
with open(keys_path, "rb") as f:
    info.update(plistlib.load(f))
with open(info_path, "wb") as f:
    plistlib.dump(info, f)
PYTHON

# 3. The data source: a shared object exporting GetZBButtonStatus, in its own bundle.
mkdir -p "$ds/Contents/MacOS"
cp "$here/ExampleScanner/Info.plist" "$ds/Contents/Info.plist"
${CC:-cc} -std=c99 -Wall -Wextra -shared -fPIC -fvisibility=hidden -I "$include" \
    -o "$ds/Contents/MacOS/ExampleScanner" "$here/ExampleScanner/example_scanner.c"

# 4. The autostart entry a package installs in /etc/xdg/autostart, for buttons before
#    ExampleScan was ever opened: named as the agent names its own entry (its CFBundleIdentifier),
#    so that the user's entry, once the agent writes it, takes its place. It runs
#    start-agent-at-login; TryExec makes it inert once the agent's program is gone.
case "$app" in
*[\"\`\$\\%]*)
    echo "$0: the autostart entry cannot name a folder holding \" \` \$ \\ or %: $out" >&2
    exit 2
    ;;
esac
mkdir -p "$autostart"
cat > "$autostart/com.example.ExampleScan.Agent.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=ExampleScan Agent
Exec="$app/Contents/MacOS/start-agent-at-login"
TryExec=$agent_copy/Contents/MacOS/PerchAgent
X-GNOME-Autostart-Delay=2
X-LXQt-Need-Tray=true
ENTRY

echo "$app"
echo "$ds"
echo "$autostart/com.example.ExampleScan.Agent.desktop"
