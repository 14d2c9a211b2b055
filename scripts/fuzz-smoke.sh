#!/usr/bin/env bash
# Runs every fuzz target of a build for a fixed total time: the targets share a budget of
# BUDGET seconds of wall time (default 120) on as many cores as the machine has (up to 8), so
# CI time stays the same however many targets and cores there are; more cores give each
# target longer. The targets run in rounds of one per core; each round gets what is left of
# the budget divided by the rounds left, so that the targets' start-ups (loading their
# libraries, their seeds) are paid out of the budget instead of adding to it. Every target
# first runs over its seed corpus, then on random inputs until its time is up. A second
# argument gives every round that many seconds instead (still run side by side). A target
# that finds a crash fails the run.
set -euo pipefail
build=${1:-build-asan}
shopt -s nullglob
targets=()
for t in "$build"/fuzz/fuzz_*; do [ -x "$t" ] && targets+=("$t"); done
count=${#targets[@]}
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8  # each run may take up to 2 GB
budget=${BUDGET:-120}
rounds=$(( (count + jobs - 1) / jobs ))
round_seconds=${2:-$(( rounds > 0 ? budget / rounds : budget ))}
[ "$round_seconds" -ge 3 ] || round_seconds=3
logs=$(mktemp -d)
# Crashes, slow inputs and leaks the targets find are kept in the build folder, not the clone.
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
run_one() {
  local t=$1 seconds=$2 logs=$3 artifacts=$4 name corpus seeds
  name=$(basename "$t")
  corpus=$(mktemp -d)
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "$seconds" >"$logs/$name.seconds"
  if "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$artifacts/$name-" "$corpus" >"$logs/$name.log" 2>&1; then
    echo 0 >"$logs/$name.status"
  else
    echo $? >"$logs/$name.status"
  fi
  rm -rf "$corpus"
}
start=$(date +%s)
deadline=$(( start + rounds * round_seconds ))
for (( r = 0; r < rounds; ++r )); do
  # What is left of the budget, shared by the rounds left: a round that ran over (start-ups
  # on a loaded machine) shortens every later round alike. A second is kept back for the
  # targets' exit (their leak check).
  seconds=$(( (deadline - $(date +%s)) / (rounds - r) - 1 ))
  [ "$seconds" -ge 1 ] || seconds=1
  for t in "${targets[@]:r*jobs:jobs}"; do
    run_one "$t" "$seconds" "$logs" "$artifacts" &
  done
  wait
done
failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  echo "== $name ($(cat "$logs/$name.seconds" 2>/dev/null || echo 0)s)"
  tail -n 3 "$logs/$name.log"
  status=$(cat "$logs/$name.status" 2>/dev/null || echo 1)
  if [ "$status" != 0 ]; then
    echo "fuzz: $name failed (exit $status)"
    failed=1
  fi
done
rm -rf "$logs"
echo "fuzz: $count targets ran in $rounds rounds of ${round_seconds}s, $jobs at a time, $(( $(date +%s) - start ))s in all"
exit "$failed"
