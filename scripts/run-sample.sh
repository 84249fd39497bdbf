#!/usr/bin/env bash
# Installs, builds, and runs the main job on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
bash sample/run.sh build/zq
