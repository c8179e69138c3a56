#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need and a fresh machine lacks.
# As root it uses apt-get; otherwise it names what is missing and fails.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkgconf   # build
  libgtest-dev                    # unit tests
  libmpfr-dev libgmp-dev          # independent reference (vectors generator, accuracy tests)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages: ${missing[*]} (run as root, or: sudo apt-get install ${missing[*]})" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
