#!/usr/bin/env bash
# The package as a user gets it: builds the .deb from build/ (scripts/test.sh built the programs),
# installs it with apt-get, and starts the installed programs. Installs into the system: for the
# CI machine, or a machine where that is wanted.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
rm -f build/korvan_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/korvan_*.deb)
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null
/usr/bin/korvan --version
/usr/bin/korvan-cli --help >/dev/null
/usr/bin/korvan-sim --version
/usr/bin/korvan-cli request --demo --line 9600,7,E,1,ASCII --addr 01 --kind 0 --reg 4700 --len 2 >/dev/null
test -f /usr/share/applications/org.korvan.korvan.desktop
test -f /usr/share/icons/hicolor/scalable/apps/org.korvan.korvan.svg
test -f /usr/share/metainfo/org.korvan.korvan.metainfo.xml
echo "installed $deb: the programs start"
