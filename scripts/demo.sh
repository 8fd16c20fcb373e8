#!/usr/bin/env bash
# One command from a fresh Debian 12 / Ubuntu 24.04 machine to a demo run: installs what is
# missing, builds, starts the bundled demo callbook on 127.0.0.1 with throw-away settings, fills
# the bundled sample log through corvane-cli, and shows what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

bin=build/release
source scripts/demo-callbook.sh

# Settings and saved answers of this demo only: nothing of the user's own is read or changed.
export XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache"
unset DBUS_SESSION_BUS_ADDRESS

start_demo_callbook "$bin/tools/corvane-demo-callbook" tools/demo/stations.txt

mkdir -m 700 -p "$XDG_CONFIG_HOME/Pellan"
( umask 077; printf '[Services]\nQRZ=http://127.0.0.1:%s\nHamQTH=http://127.0.0.1:%s\n' "$port" "$port" \
    >"$XDG_CONFIG_HOME/Pellan/Corvane.conf" )
printf 'demo\n' | "$bin/src/cli/corvane-cli" login --site QRZ.com --user DEMO --password-stdin

echo
echo "== corvane-cli: filling tools/demo/sample.adi from the demo callbook (all policies Yes)"
"$bin/src/cli/corvane-cli" --overwrite --grid Yes --county Yes --state Yes --dxcc Yes --cq Yes \
    --qth Yes --name Yes --latlong Yes tools/demo/sample.adi "$work/filled.adi" </dev/null

echo
echo "== What changed, record by record"
"$bin/tools/corvane-adif-diff" --stations tools/demo/stations.txt tools/demo/sample.adi \
    "$work/filled.adi"

echo
# The run keeps the log's code page (windows-1252 for this plain ASCII log, under the "auto"
# code page): converted here so the names with accents show on a UTF-8 terminal.
echo "== The filled log (windows-1252, shown converted to UTF-8)"
iconv -f WINDOWS-1252 -t UTF-8 "$work/filled.adi"
