#!/usr/bin/env bash
# Installs the Debian packages that one task needs and a fresh machine lacks.  As root it
# uses apt-get; otherwise it names what is missing and fails.
#
#   install-deps.sh build            the library, the expd tool and the examples (the demo)
#   install-deps.sh test             the native test suite: build + GoogleTest
#   install-deps.sh cross ROW...     what the named platform rows need (see `rows` below)
#   install-deps.sh cross-all        every platform row (the README's test command)
#   install-deps.sh bench            benchmarks against the peers, instruction counts
#   install-deps.sh proof            the error-bound proof tools
#
# Tasks combine: `install-deps.sh test cross ppc aarch64`.
set -euo pipefail

build=(
  cmake ninja-build g++ pkgconf   # compilers and build tools
  libgtest-dev                    # the default build compiles the tests too
  libmpfr-dev libgmp-dev          # independent reference (vectors generator, accuracy tests, expd tool)
  libcli11-dev                    # argument parsing of the expd tool
  nlohmann-json3-dev              # the expd tool's JSON report
  gnuplot-nox                     # accuracy plots
)
proof=(gappa sollya)
test=("${build[@]}" "${proof[@]}")   # the release suite runs the proof tests
bench=("${build[@]}" libbenchmark-dev libsleef-dev libqd-dev valgrind llvm-14 llvm-19)  # llvm-mca: the loops' predictions

# Every platform row (a preset whose workflow is a test of the release build) and the
# packages it needs beyond `build`.  Cross rows build GoogleTest from Debian's sources.
cross_base=(googletest qemu-user)
declare -A rows=(
  [debug]="" [shared]="" [fma]="" [hostile]="" [sanitize]="" [x86-64-v1]="qemu-user" [x86-64-v3]="qemu-user"
  [clang]="clang-14"
  [fuzz]="clang-14 libclang-rt-14-dev"
  [ppc]="${cross_base[*]} g++-powerpc-linux-gnu binutils-powerpc-linux-gnu"
  [aarch64]="${cross_base[*]} g++-aarch64-linux-gnu binutils-aarch64-linux-gnu"
  [i686]="googletest g++-i686-linux-gnu binutils-i686-linux-gnu"   # runs on the host CPU, no emulator
  [armhf]="${cross_base[*]} g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf"
  [armhf-vfpv4]="${cross_base[*]} g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf"
  [riscv64]="${cross_base[*]} g++-riscv64-linux-gnu binutils-riscv64-linux-gnu"
  [s390x]="${cross_base[*]} g++-s390x-linux-gnu binutils-s390x-linux-gnu"
  [ppc64le]="${cross_base[*]} g++-powerpc64le-linux-gnu binutils-powerpc64le-linux-gnu"
  [ppc64]="${cross_base[*]} g++-powerpc64-linux-gnu binutils-powerpc64-linux-gnu"
  [mips64el]="${cross_base[*]} g++-mips64el-linux-gnuabi64 binutils-mips64el-linux-gnuabi64"
  [musl]="musl-tools musl-dev"
  [mingw]="g++-mingw-w64-x86-64 wine64"
  [wasm32]="googletest clang-14 lld-14 llvm-14 wasi-libc libclang-rt-14-dev-wasm32 libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 nodejs"   # run under Node
)

usage() {
  echo "usage: $0 TASK... (build | test | cross ROW... | cross-all | bench | proof)" >&2
  echo "rows: $(printf '%s\n' "${!rows[@]}" | sort | tr '\n' ' ')" >&2
  exit 2
}

[ $# -gt 0 ] || usage
packages=()
while [ $# -gt 0 ]; do
  case "$1" in
    build) packages+=("${build[@]}") ;;
    test) packages+=("${test[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    proof) packages+=("${proof[@]}") ;;
    cross-all)
      packages+=("${build[@]}")
      for row in "${!rows[@]}"; do read -ra more <<<"${rows[$row]}"; packages+=(${more[@]+"${more[@]}"}); done ;;
    cross)
      [ $# -gt 1 ] && [ -n "${rows[$2]+set}" ] || usage
      packages+=("${build[@]}")
      while [ $# -gt 1 ] && [ -n "${rows[$2]+set}" ]; do
        read -ra more <<<"${rows[$2]}"; packages+=(${more[@]+"${more[@]}"}); shift
      done ;;
    *) echo "$0: unknown task or row '$1'" >&2; usage ;;
  esac
  shift
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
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
