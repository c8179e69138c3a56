#!/usr/bin/env bash
# Builds and runs every test: installs what is missing, configures the release preset,
# builds, and ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test cross-all   # the test command runs every platform row
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release
