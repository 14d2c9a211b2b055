#!/usr/bin/env bash
# Installs what is needed, builds, and plays the demo game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
exec ./build/app/kelplayer build/demo/game
