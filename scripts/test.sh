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

run_suite() {  # name build_dir ctest-args...
  local name="$1" dir="$2"; shift 2
  echo "=== $name ==="
  if ! ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error "$@"; then
    echo "=== $name: FAILED ==="
    status=1
  fi
}

echo "=== build ==="
"$root/scripts/build.sh" "$root/build" -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=ON || exit 1
run_suite "all tests" "$root/build"

if [ "${ORV_TEST_QUICK:-0}" != 1 ]; then
  echo "=== build (address, undefined) ==="
  if "$root/scripts/build.sh" "$root/build-asan" -DORV_SANITIZE=address,undefined -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=OFF; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_suite "unit tests under address,undefined" "$root/build-asan" -L unit
  else
    status=1
  fi
  echo "=== build (thread) ==="
  if "$root/scripts/build.sh" "$root/build-tsan" -DORV_SANITIZE=thread -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=OFF; then
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp" \
      run_suite "unit tests under thread" "$root/build-tsan" -L unit
  else
    status=1
  fi
fi
exit $status
