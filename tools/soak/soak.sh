#!/usr/bin/env bash
# A soak: N frames of random input through vel-replay --check, which checks
# every field's range after every frame with the long-run test's rules. Run
# it on a sanitizer build so a memory fault or undefined behaviour ends it.
#
#   tools/soak/soak.sh VEL_REPLAY GAME_DIR FRAMES [SEED]
#
# GAME_DIR holds Graphics/ and Sounds/ (build*/game). The frames run as
# segments of SOAK_SEGMENT frames (10 000 unless set), each a fresh start of
# the program over a Level.sav of 7: the game saves the level a game ended in,
# so without the fresh file the deep start levels would be gone after the
# first game over. The run is repeatable: one seed gives the same scripts.
# Exit status: vel-replay's (3 when a rule broke, anything but 0 when a
# sanitizer reported), naming the segment.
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

segment=${SOAK_SEGMENT:-10000}
[[ "$segment" =~ ^[1-9][0-9]*$ ]] || { echo "$0: SOAK_SEGMENT must be a whole number" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vel-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
ln -s "$game/Graphics" "$work/run/Graphics"
ln -s "$game/Sounds" "$work/run/Sounds"

# Random presses and releases, one every 1 to 8 frames: mostly arrows and
# space (steering, choosing the start level, starting), with enter, letters
# and digits for the name entry, F5 and the menu's commands. Never escape or
# the end command, which would end the run early. A start comes first, then
# every 500 to 3000 frames: up to the deepest start level, down a random
# number of levels, space. On the title screen that starts a game at that
# level; in a game it is only more steering.
write_script() {  # SEED FRAMES
  awk -v seed="$1" -v frames="$2" 'BEGIN {
    srand(seed)
    split("left right up down left right up down space space enter a q z 7 f5 ctrl shift", keys, " ")
    nkeys = 18
    split("40026 40027 40028 40030", commands, " ")
    for (frame = 30 + int(rand() * 8); frame <= frames; frame += 1 + int(rand() * 8)) {
      r = rand()
      if (r < 0.02) {
        print frame, "command", commands[1 + int(rand() * 4)]
      } else {
        print frame, (r < 0.55 ? "down" : "up"), keys[1 + int(rand() * nkeys)]
      }
    }
    for (frame = 1; frame + 20 <= frames; frame += 500 + int(rand() * 2500)) {
      f = frame
      for (i = 0; i < 8; ++i) print f++, "down", "up"
      for (i = int(rand() * 8); i > 0; --i) print f++, "down", "down"
      print f++, "down", "space"
      print f, "up", "space"
    }
  }'
}

echo "soak: $frames frames in segments of $segment, seed $seed"
start=$(date +%s)
checked=0
games=0
levels=(0 0 0 0 0 0 0 0)
for ((done = 0, i = 0; done < frames; done += n, ++i)); do
  n=$((frames - done < segment ? frames - done : segment))
  printf '\007\000\000\000' >"$work/run/Level.sav"
  write_script "$((seed * 100003 + i))" "$n" >"$work/script.txt"
  status=0
  "$replay" --dir "$work/run" --frames "$n" --check "$work/script.txt" 2>"$work/err" || status=$?
  if [[ $status -ne 0 ]]; then
    cat "$work/err" >&2
    echo "soak: segment $i (script seed $((seed * 100003 + i)), $n frames) ended with $status" >&2
    exit "$status"
  fi
  read -r c g < <(awk '/checked/ { print $3, $5 }' "$work/err")
  checked=$((checked + c))
  games=$((games + g))
  read -r -a seen < <(sed -n 's/.*levels 1 to 8: //p' "$work/err")
  for l in 0 1 2 3 4 5 6 7; do levels[l]=$((levels[l] + seen[l])); done
done
echo "soak: checked $checked frames in $i runs, $games games, game frames in levels 1 to 8: ${levels[*]}"
echo "soak: no broken rule and no sanitizer report after $(($(date +%s) - start)) s"
