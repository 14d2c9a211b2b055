#!/usr/bin/env bash
# Runs every fuzz target of a build for a fixed number of seconds each.
set -euo pipefail
build=${1:-build-asan}
seconds=${2:-20}
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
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
