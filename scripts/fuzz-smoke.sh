#!/usr/bin/env bash
# Runs every fuzz target of a build for a fixed time: SECONDS each, or by default an even
# share of a three-minute budget (at least 5 s each), so CI time stays bounded.
set -euo pipefail
build=${1:-build-asan}
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
count=${#targets[@]}
default=$(( count > 0 ? 180 / count : 0 ))
[ "$default" -ge 5 ] || default=5
seconds=${2:-$default}
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  corpus=$(mktemp -d)
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "== $name (${seconds}s)"
  "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
echo "fuzz: ${#targets[@]} targets ran"
