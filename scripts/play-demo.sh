#!/usr/bin/env bash
# Installs what is needed, builds, and plays the demo game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The same configuration as scripts/test.sh, so that the two share the build folder and neither
# rebuilds what the other built; only the player and the demo game are built here.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEL_WERROR=ON -DKEL_TEST_OPT=-O1
cmake --build build -j "$(nproc)" --target kelplayer demo_game
exec ./build/app/kelplayer build/demo/game
