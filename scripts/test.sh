#!/usr/bin/env bash
# Builds and runs every test: the full suite, then the unit tests under AddressSanitizer +
# UndefinedBehaviorSanitizer and under ThreadSanitizer, each in its own build folder.
# ORV_TEST_QUICK=1 skips the sanitizer builds.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" || exit 1
export ORVANETZ_LOOPBACK_ONLY=1
jobs="${ORV_JOBS:-$(nproc)}"
status=0
summary=()

# What went wrong is repeated at the very end, where a reader of the log's tail sees it: the failed
# tests of each suite, and each one run once more on its own with its output.
run_suite() {  # name build_dir ctest-args...
  local name="$1" dir="$2"; shift 2
  echo "=== $name ==="
  # A test that fails is run once more before it counts as failed: the whole-program tests share
  # the machine with everything else the suite runs, and a second failure is what is reported.
  if ! ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error --repeat until-pass:2 "$@"; then
    echo "=== $name: FAILED ==="
    status=1
    summary+=("$name: FAILED")
    local failed="$dir/Testing/Temporary/LastTestsFailed.log"
    if [ -f "$failed" ]; then
      while IFS= read -r line; do summary+=("  $line"); done < "$failed"
      # The failing run's own output, before the rerun replaces the log it is kept in.
      local log="$dir/Testing/Temporary/LastTest.log" test
      if [ -f "$log" ]; then
        while IFS= read -r test; do
          test="${test#*:}"
          summary+=("  (output of $test in the suite's run:)")
          while IFS= read -r line; do summary+=("    $line"); done < <(
            awk -v t="$test" '$0 ~ "Testing: " && $NF == t { on = 1; next }
                              on && $0 == "<end of output>" { exit }
                              on' "$log" | grep -v '^\[ *\(OK\|RUN\) *\]' | tail -n 40)
        done < "$failed"
      fi
      summary+=("  (run once more, alone:)")
      while IFS= read -r line; do summary+=("    $line"); done < <(
        ctest --test-dir "$dir" --rerun-failed --output-on-failure --timeout 300 2>&1 | tail -n 60)
    fi
  fi
}

build_failed() {  # name
  echo "=== $1: BUILD FAILED ==="
  status=1
  summary+=("$1: BUILD FAILED")
}

echo "=== build ==="
if ! "$root/scripts/build.sh" "$root/build" -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=ON; then
  echo "=== build: FAILED ==="
  exit 1
fi
run_suite "all tests" "$root/build"

if [ "${ORV_TEST_QUICK:-0}" != 1 ]; then
  echo "=== build (address, undefined) ==="
  if "$root/scripts/build.sh" "$root/build-asan" -DORV_SANITIZE=address,undefined -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=OFF; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_suite "unit tests under address,undefined" "$root/build-asan" -L unit
  else
    build_failed "build (address, undefined)"
  fi
  echo "=== build (thread) ==="
  if "$root/scripts/build.sh" "$root/build-tsan" -DORV_SANITIZE=thread -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=OFF; then
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp" \
      run_suite "unit tests under thread" "$root/build-tsan" -L unit
  else
    build_failed "build (thread)"
  fi
fi

# Tests work on copies: a tracked file they changed is reported (the source tree is not theirs to write).
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1 && ! git -C "$root" diff --quiet; then
  echo "=== warning: the test run changed tracked files ==="
  git -C "$root" diff --stat
fi

echo "=== summary ==="
if [ "${#summary[@]}" -eq 0 ]; then
  echo "every suite passed"
else
  printf '%s\n' "${summary[@]}"
fi
exit $status
