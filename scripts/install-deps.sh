#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need and a fresh machine lacks.
# As root it uses apt-get; otherwise it names what is missing and fails.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkgconf   # build
  libgtest-dev                    # unit tests
  googletest                      # GoogleTest sources, built for the cross targets
  libmpfr-dev libgmp-dev          # independent reference (vectors generator, accuracy tests, fuzzer)
  libcli11-dev                    # argument parsing of the expd tool
  gnuplot-nox                     # accuracy plots
  clang-14 libclang-rt-14-dev     # second compiler; libFuzzer and sanitizer runtimes
  g++-powerpc-linux-gnu binutils-powerpc-linux-gnu   # the 32-bit big-endian PowerPC target
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu   # AArch64
  qemu-user                       # runs the cross-built tests
  libbenchmark-dev libsleef-dev libqd-dev valgrind   # benchmarks and their peers
  musl-tools musl-dev                                # the musl row
  g++-mingw-w64-x86-64 wine64                        # the mingw row (Windows under wine)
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
