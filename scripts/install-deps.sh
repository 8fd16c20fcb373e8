#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages Corvane needs to build, test, package and run. Does
# nothing when they are all present already.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config git
    qt6-base-dev libgl-dev
    libcurl4-openssl-dev libssl-dev openssl ca-certificates
    libsodium-dev libsecret-1-dev
    libicu-dev
    libcli11-dev libgtest-dev libgmock-dev libcpp-httplib-dev
    libsqlite3-dev
    gnome-keyring dbus dbus-x11
    xvfb xauth imagemagick
    clang libclang-rt-dev clang-format
    dpkg-dev file appstream desktop-file-utils man-db
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
