#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds each, one after the other, starting from its seed
# corpus in fuzz/corpus/<target>/ (kept as shipped: new inputs go to a working copy).
#   usage: fuzz/run.sh SECONDS [BUILD_DIR]      (BUILD_DIR: default build-fuzz)
# Build the targets first (README, "Layout"). A target that finds a fault leaves its input as
# crash-*/leak-*/timeout-* in the working folder; the script ends with status 1 and names them.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-}"
build="${2:-$root/build-fuzz}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: fuzz/run.sh SECONDS [BUILD_DIR]" >&2
  exit 2
fi
targets=("$build"/fuzz/fuzz_*)
if [ ! -x "${targets[0]}" ]; then
  echo "fuzz/run.sh: no fuzz targets in $build/fuzz (build them first, see README)" >&2
  exit 2
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/orv-fuzz-XXXXXX")"
export ORVANETZ_LOOPBACK_ONLY=1
failed=()
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  name="${name#fuzz_}"
  seeds="$root/fuzz/corpus/$name"
  mkdir -p "$work/$name/corpus"
  [ -d "$seeds" ] && cp -r "$seeds/." "$work/$name/corpus/"
  echo "== $name: $seconds s"
  (cd "$work/$name" && "$target" -max_total_time="$seconds" -print_final_stats=1 corpus > log.txt 2>&1)
  status=$?
  grep -E "^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added):" "$work/$name/log.txt" | tr '\n' ' '
  echo
  if [ $status -ne 0 ]; then
    echo "   FAULT (status $status): $(ls "$work/$name" | grep -E '^(crash|leak|timeout|oom)-' | tr '\n' ' ')"
    tail -n 30 "$work/$name/log.txt" | sed 's/^/   /'
    failed+=("$name")
  fi
done
echo "working folder (logs, grown corpora, any fault inputs): $work"
if [ ${#failed[@]} -ne 0 ]; then
  echo "faults found by: ${failed[*]}"
  exit 1
fi
echo "no fault found"
