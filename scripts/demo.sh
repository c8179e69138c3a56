#!/usr/bin/env bash
# The main job: builds the library and prints e^(x + tail) for a few sample inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target expd-samples >/dev/null
./build/release/tools/expd-samples
