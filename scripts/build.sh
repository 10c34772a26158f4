#!/usr/bin/env bash
# Configures and builds one build folder.  usage: scripts/build.sh [BUILD_DIR] [extra cmake args...]
# ORV_TARGET=name builds one target instead of everything.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
jobs="${ORV_JOBS:-$(nproc)}"
# ccache hits across clones of the project: paths under the clone count as relative, and the
# build folder's own path is left out of the hash (it only reaches the debug information).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
if [ -n "${ORV_TARGET:-}" ]; then
  cmake --build "$dir" -j "$jobs" --target "$ORV_TARGET" orv_resources
else
  cmake --build "$dir" -j "$jobs"
fi
