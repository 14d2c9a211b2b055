#!/usr/bin/env bash
# Runs each test program of a build whole, once, its cases in a shuffled order, the programs
# side by side on the machine's cores. CTest runs every suite in a process of its own, so a
# case that passes only after (or only without) another one never shows there; here it
# fails. The seed is printed with every run; KEL_SHUFFLE_SEED=N runs that order again.
#   scripts/shuffled-tests.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
seed=${KEL_SHUFFLE_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
programs=()
for t in "$build"/tests/*/test_*; do [ -f "$t" ] && [ -x "$t" ] && programs+=("$t"); done
logs=$(mktemp -d)
run_one() {
  local program=$1 seed=$2 logs=$3 name
  name=$(basename "$program")
  # As CTest runs them: from their own build folder, SDL on its dummy drivers.
  if (cd "$(dirname "$program")" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 900 "./$name" \
      --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) >"$logs/$name.log" 2>&1; then
    echo "shuffled: $name passed"
  else
    echo "shuffled: $name FAILED with seed $seed (KEL_SHUFFLE_SEED=$seed repeats the order):"
    tail -n 60 "$logs/$name.log"
    return 1
  fi
}
export -f run_one
echo "shuffled runs of ${#programs[@]} test programs, seed $seed"
status=0
printf '%s\n' "${programs[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$seed" "$logs" || status=1
rm -rf "$logs"
exit "$status"
