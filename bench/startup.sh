#!/usr/bin/env bash
# Time from process start to the first presented frame, headless: vel-replay
# loads every picture and sound, draws frame 0 and exits. Needs hyperfine
# (apt-get install hyperfine). Usage: bench/startup.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the game folder, so nothing the run writes lands in the build.
cp -r "$build/game/Graphics" "$build/game/Sounds" "$work/"
printf '# no input: stop after the first frame\n' >"$work/empty.script"
hyperfine -N --warmup 3 --runs 40 \
  "$build/vel-replay --dir $work --frames 0 $work/empty.script"
