#!/usr/bin/env bash
# Stops the X server under the program while it is still starting, many times over, and tells
# how each run ended. Each try: an Xvfb of its own (the first free display number), orvanetz on
# a fresh copy of the demo folder with its windows and output windows on that display, the
# server stopped after a random delay between 0.1 s and 3 s, and the program's exit status
# (or the signal that ended it). A run that dumps core gets every thread's backtrace written
# beside its log.
#
# usage: scripts/display-loss-at-start.sh [TRIES] [OUT_DIR]
# ORV_BUILD (default build), ORV_KILL_SIGNAL (default TERM), ORV_TOOLBOX (default sdl),
# ORV_KEEP_CORES=1 keeps the core files.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tries="${1:-40}"
out="${2:-$(mktemp -d /tmp/display-loss.XXXXXX)}"
build="${ORV_BUILD:-$root/build}"
program="$build/src/orvanetz"
demo="$build/demo"
signal="${ORV_KILL_SIGNAL:-TERM}"
[ -x "$program" ] || { echo "no $program" >&2; exit 2; }
[ -d "$demo" ] || { echo "no $demo (build orv_demo_folder)" >&2; exit 2; }
mkdir -p "$out"
ulimit -c unlimited
export ORVANETZ_LOOPBACK_ONLY=1

for ((i = 1; i <= tries; ++i)); do
  run="$out/$i"
  mkdir -p "$run/run"
  chmod 700 "$run/run"
  cp -a "$demo" "$run/app"
  displayfile="$run/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -br 3>"$displayfile" >"$run/xvfb.log" 2>&1 &
  xpid=$!
  for ((w = 0; w < 300; ++w)); do [ -s "$displayfile" ] && break; sleep 0.05; done
  display=":$(head -n1 "$displayfile")"
  delay=$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.2f", 0.1 + rand() * 2.9 }')
  (
    cd "$run" || exit 127
    export DISPLAY="$display" SDL_VIDEODRIVER=x11 ORVANETZ_TOOLBOX="${ORV_TOOLBOX:-sdl}"
    export ORVANETZ_GL_BACKEND=window XDG_RUNTIME_DIR="$run/run"
    exec "$program" --app-dir "$run/app" --run-for 10
  ) >"$run/out.txt" 2>&1 &
  pid=$!
  sleep "$delay"
  kill -s "$signal" "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
  # A hang is what must never happen: 120 s, then it is killed and counted as one.
  for ((w = 0; w < 1200; ++w)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid"
    how="hang"
  else
    wait "$pid"
    rc=$?
    if ((rc > 128)); then how="signal $((rc - 128))"; else how="exit $rc"; fi
  fi
  started=$(grep -c "Start-up finished in " "$run/out.txt")
  # A server gone before the program looked for it leaves it without windows: no loss to see.
  reached=yes
  grep -q "x11 not available" "$run/out.txt" && reached=no
  echo "$i delay=$delay $how started=$started display=$reached" | tee -a "$out/results.txt"
  core=$(ls "$run"/core* 2>/dev/null | head -n1)
  if [ -n "$core" ]; then
    gdb -batch -nx -ex "thread apply all bt" "$program" "$core" >"$run/backtrace.txt" 2>&1
    [ -n "${ORV_KEEP_CORES:-}" ] || rm -f "$core"
  fi
  rm -rf "$run/app"
done
echo "results in $out/results.txt"
awk '{ $1 = ""; $2 = ""; print }' "$out/results.txt" | sort | uniq -c
