#!/usr/bin/env bash
# Runs every fuzz target of a build for a fixed total time: the targets share a budget of
# BUDGET seconds of wall time (default 120) on as many cores as the machine has, so CI time
# stays the same however many targets there are; more cores give each target longer. A
# second argument gives every target that many seconds instead (still run side by side).
# A target that finds a crash fails the run.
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
seconds=${2:-$(( rounds > 0 ? budget / rounds : budget ))}
[ "$seconds" -ge 2 ] || seconds=2
logs=$(mktemp -d)
run_one() {
  local t=$1 seconds=$2 logs=$3 name corpus seeds
  name=$(basename "$t")
  corpus=$(mktemp -d)
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  if "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" >"$logs/$name.log" 2>&1; then
    echo 0 >"$logs/$name.status"
  else
    echo $? >"$logs/$name.status"
  fi
  rm -rf "$corpus"
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -r -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$logs"
failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  echo "== $name (${seconds}s)"
  tail -n 3 "$logs/$name.log"
  status=$(cat "$logs/$name.status" 2>/dev/null || echo 1)
  if [ "$status" != 0 ]; then
    echo "fuzz: $name failed (exit $status)"
    failed=1
  fi
done
rm -rf "$logs"
echo "fuzz: $count targets ran, ${seconds}s each, $jobs at a time"
exit "$failed"
