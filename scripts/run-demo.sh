#!/usr/bin/env bash
# Builds orvanetz and runs it on the demo application folder (made from resources/demo when missing).
# Without a display it runs headless. Extra arguments go to orvanetz (e.g. --run-for 10).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
ORV_TARGET=orvanetz "$root/scripts/build.sh" "$root/build"
demo="${ORVANETZ_DEMO_DIR:-$root/demo}"
if [ ! -d "$demo" ]; then
  mkdir -p "$demo"
  if [ -d "$root/resources/demo" ]; then cp -a "$root/resources/demo/." "$demo/"; fi
  echo "run-demo: made the demo application folder $demo"
fi
export ORVANETZ_LOOPBACK_ONLY=1
exec "$root/build/src/orvanetz" --app-dir "$demo" "$@"
