#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and
# fuzzing this project needs. Run as root on Debian 12; safe to run again.
# With --check it only tells (exit status) whether all are installed.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql
  qt6-tools-dev qt6-tools-dev-tools designer-qt6 libqt6opengl6-dev
  postgresql-15 postgresql-15-auto-failover pg-auto-failover-cli
  libgl-dev libxkbcommon-dev libxcb1-dev libx11-dev libx11-xcb-dev
  libbenchmark-dev libsqlite3-dev libpq-dev clang libclang-rt-14-dev
  xvfb xauth x11-utils x11-apps xdotool imagemagick desktop-file-utils gdb time
  fonts-arphic-uming fontconfig
)
if [ "${1:-}" = "--check" ]; then
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || exit 1
  done
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "setup-debian.sh: run as root (or through sudo)" >&2
  exit 2
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
