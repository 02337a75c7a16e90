#!/usr/bin/env bash
# Installs what building and testing korvan needs on Debian/Ubuntu. Does nothing that is already there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev   # options of the command-line programs, their JSON output
  fonts-wqy-microhei     # the Chinese texts need a CJK font
  qt6-translations-l10n  # Qt's own dialogs and buttons in Chinese (qtbase_zh_CN.qm)
  qt6-tools-dev qt6-l10n-tools  # lupdate and lrelease: the English interface's .ts files into .qm
  mbpoll socat           # third-party Modbus client and pty tools for the end-to-end tests
  xvfb xauth             # a display for the GUI where there is none
  clang libclang-rt-14-dev  # libFuzzer and the sanitizers of the fuzz targets (fuzz/run.sh)
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev  # the Windows build of korvan-cli
  file                   # cpack's .deb: the library dependencies of the programs (install-check.sh)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
