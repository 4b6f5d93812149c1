#!/bin/sh
# Lays out the example vendor tree from a built or installed Perch agent bundle:
#   OUT/Applications/ExampleScan.app                       the main application, agent inside
#   OUT/TWAIN Data Sources/ExampleScanner.ds               the data source
# usage: assemble.sh AGENT_BUNDLE PERCH_INCLUDE_DIR OUT
#   AGENT_BUNDLE       e.g. build/bundles/PerchScan.app/Contents/Library/LoginItems/PerchAgent.app
#   PERCH_INCLUDE_DIR  the folder holding PerchDataSource.h (a build's build/include, or
#                      /usr/include once installed)
set -eu
[ $# -eq 3 ] || { echo "usage: $0 AGENT_BUNDLE PERCH_INCLUDE_DIR OUT" >&2; exit 2; }
agent=$1
include=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
app="$out/Applications/ExampleScan.app"
ds="$out/TWAIN Data Sources/ExampleScanner.ds"

# 1. The main application's bundle: Info.plist, the program named by CFBundleExecutable (which
#    must carry the bundle's name: the agent looks for ExampleScan.app/Contents/MacOS/ExampleScan),
#    and its resources.
mkdir -p "$app/Contents/MacOS" "$app/Contents/Resources" "$app/Contents/Library/LoginItems"
cp "$here/ExampleScan/Info.plist" "$app/Contents/Info.plist"
cp "$here/ExampleScan/ExampleScan" "$app/Contents/MacOS/ExampleScan"
chmod 755 "$app/Contents/MacOS/ExampleScan"
cp "$here/ExampleScan/settings.json" "$app/Contents/Resources/settings.json"

# 2. The agent's bundle inside it, with the vendor's Info.plist in place of Perch's.
rm -rf "$app/Contents/Library/LoginItems/PerchAgent.app"
cp -R "$agent" "$app/Contents/Library/LoginItems/PerchAgent.app"
cp "$here/PerchAgent-Info.plist" "$app/Contents/Library/LoginItems/PerchAgent.app/Contents/Info.plist"

# 3. The data source: a shared object exporting GetZBButtonStatus, in its own bundle.
mkdir -p "$ds/Contents/MacOS"
cp "$here/ExampleScanner/Info.plist" "$ds/Contents/Info.plist"
${CC:-cc} -std=c99 -Wall -Wextra -shared -fPIC -fvisibility=hidden -I "$include" \
    -o "$ds/Contents/MacOS/ExampleScanner" "$here/ExampleScanner/example_scanner.c"

echo "$app"
echo "$ds"
