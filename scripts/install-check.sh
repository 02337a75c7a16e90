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
/usr/bin/korvan --help >/dev/null
/usr/bin/korvan-cli --help >/dev/null
/usr/bin/korvan-sim --version
/usr/bin/korvan-cli request --demo --line 9600,7,E,1,ASCII --addr 01 --kind 0 --reg 4700 --len 2 >/dev/null
test -f /usr/share/applications/org.korvan.korvan.desktop
test -f /usr/share/icons/hicolor/scalable/apps/org.korvan.korvan.svg
test -f /usr/share/metainfo/org.korvan.korvan.metainfo.xml
# The manual pages, the completion and the Debian documents belong to the package.
files=$(dpkg -L korvan)
for f in /usr/share/man/man1/korvan.1.gz /usr/share/man/man1/korvan-cli.1.gz /usr/share/man/man1/korvan-sim.1.gz \
         /usr/share/bash-completion/completions/korvan-cli /usr/share/doc/korvan/copyright \
         /usr/share/doc/korvan/changelog.gz /usr/share/doc/korvan/examples/korvan-record.service; do
  grep -qx "$f" <<<"$files" || { echo "the package has no $f" >&2; exit 1; }
  test -s "$f"
done
for page in korvan korvan-cli korvan-sim; do
  command -v man >/dev/null || break
  man -l "/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep "^NAME" >/dev/null || { echo "$page.1.gz: no NAME section" >&2; exit 1; }
done
bash -c 'source /usr/share/bash-completion/completions/korvan-cli && complete -p korvan-cli' >/dev/null
echo "installed $deb: the programs start"
