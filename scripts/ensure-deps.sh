#!/usr/bin/env bash
# Installs the Debian packages when any is missing (as root, or through sudo).
set -euo pipefail
here="$(dirname "$0")"
if bash "$here/setup-debian.sh" --check; then
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  bash "$here/setup-debian.sh"
else
  sudo bash "$here/setup-debian.sh"
fi
