#!/usr/bin/env bash
# A soak: N frames of random input through vel-replay --check, which checks
# every field's range after every frame with the long-run test's rules. Run
# it on a sanitizer build so a memory fault or undefined behaviour ends it.
#
#   tools/soak/soak.sh VEL_REPLAY GAME_DIR FRAMES [SEED]
#
# GAME_DIR holds Graphics/ and Sounds/ (build*/game). A Level.sav of 7 lets
# the random arrows choose any start level from the first to the deepest.
# The run is repeatable: one seed gives one script. Exit status: vel-replay's
# (3 when a rule broke, anything but 0 when a sanitizer reported).
set -euo pipefail

if [[ $# -lt 3 || $# -gt 4 ]]; then
  echo "usage: $0 VEL_REPLAY GAME_DIR FRAMES [SEED]" >&2
  exit 2
fi
replay=$1
game=$(cd "$2" && pwd)
frames=$3
seed=${4:-1}
[[ "$frames" =~ ^[0-9]+$ ]] || { echo "$0: FRAMES must be a whole number" >&2; exit 2; }
[[ "$seed" =~ ^[0-9]+$ ]] || { echo "$0: SEED must be a whole number" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vel-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
ln -s "$game/Graphics" "$work/run/Graphics"
ln -s "$game/Sounds" "$work/run/Sounds"
printf '\007\000\000\000' >"$work/run/Level.sav"

# Random presses and releases, one every 1 to 8 frames: mostly arrows and
# space (steering, choosing the start level, starting), with enter, letters
# and digits for the name entry, F5 and the menu's commands. Never escape or
# the end command, which would end the run early. Every 500 to 3000 frames
# comes a start: up to the deepest start level, down a random number of
# levels, space. On the title screen that starts a game at that level; in a
# game it is only more steering.
awk -v seed="$seed" -v frames="$frames" 'BEGIN {
  srand(seed)
  split("left right up down left right up down space space enter a q z 7 f5 ctrl shift", keys, " ")
  nkeys = 18
  split("40026 40027 40028 40030", commands, " ")
  for (frame = 1 + int(rand() * 8); frame <= frames; frame += 1 + int(rand() * 8)) {
    r = rand()
    if (r < 0.02) {
      print frame, "command", commands[1 + int(rand() * 4)]
    } else {
      print frame, (r < 0.55 ? "down" : "up"), keys[1 + int(rand() * nkeys)]
    }
  }
  for (frame = 1 + int(rand() * 500); frame + 20 <= frames; frame += 500 + int(rand() * 2500)) {
    f = frame
    for (i = 0; i < 8; ++i) print f++, "down", "up"
    for (i = int(rand() * 8); i > 0; --i) print f++, "down", "down"
    print f++, "down", "space"
    print f, "up", "space"
  }
}' >"$work/script.txt"

echo "soak: $frames frames, seed $seed, $(wc -l <"$work/script.txt") input events"
start=$(date +%s)
status=0
"$replay" --dir "$work/run" --frames "$frames" --check "$work/script.txt" || status=$?
echo "soak: vel-replay exited with $status after $(($(date +%s) - start)) s"
exit "$status"
