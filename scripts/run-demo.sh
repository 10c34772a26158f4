#!/usr/bin/env bash
# Builds orvanetz and runs it on the demo application folder. The build makes the demo folder in
# the build folder (resources/demo with its media library of movies and a still drawn and encoded
# at build time, and the demo show); it is copied to ./demo when that is missing. A demo folder
# without a media library (made before there was one) gets the missing files; files already
# there are kept. Without a display it runs headless. Extra arguments go to orvanetz (e.g.
# --run-for 10).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
ORV_TARGET=orvanetz "$root/scripts/build.sh" "$root/build"
ORV_TARGET=orv_demo_folder "$root/scripts/build.sh" "$root/build"
demo="${ORVANETZ_DEMO_DIR:-$root/demo}"
if [ ! -d "$demo" ]; then
  mkdir -p "$demo"
  cp -a "$root/build/demo/." "$demo/"
  echo "run-demo: made the demo application folder $demo"
elif [ ! -d "$demo/Media Library" ]; then
  cp -an "$root/build/demo/." "$demo/"
  echo "run-demo: added the demo media to $demo"
fi
export ORVANETZ_LOOPBACK_ONLY=1
exec "$root/build/src/orvanetz" --app-dir "$demo" "$@"
