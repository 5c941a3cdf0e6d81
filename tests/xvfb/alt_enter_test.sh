#!/usr/bin/env bash
# Alt+Enter, watched grab by grab: from the key on, every picture the screen
# shows of the game's window is either black or the picture at the largest
# whole factor that fits the window's real size, centred, never one placed
# for a size the window does not have (in a corner, or cut off), and the
# picture is back within the watch. Four switches, to a window and back,
# under a window manager that keeps every window at the screen's size
# without a word.
#
# Usage: alt_enter_test.sh path/to/vel path/to/vel_screen_watch
set -u

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: $0 path/to/vel path/to/vel_screen_watch" >&2
  exit 2
fi
GAME_DIR=$(cd "$(dirname "$1")" && pwd)
WATCH=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

for tool in Xvfb matchbox-window-manager xdotool xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

# shellcheck source=../support/window_test.sh
. "$(dirname "$0")/../support/window_test.sh"
begin_window_test alt-enter

# 1280 x 1024: twice the picture fits, in full screen and in the window the
# window manager keeps at the screen's size.
start_xvfb 71 79 1280x1024 "$WORK/xvfb.log" || fail "no free X display among :71 to :79"
start_matchbox

# A portable game folder of its own, so the settings stay out of the build.
mkdir -p "$WORK/game"
cp "$GAME_DIR/vel" "$WORK/game/"
ln -s "$GAME_DIR/Graphics" "$WORK/game/Graphics"
ln -s "$GAME_DIR/Sounds" "$WORK/game/Sounds"
(cd "$WORK/game" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec ./vel --fullscreen) \
  >"$WORK/game.log" 2>&1 &
GAME_PID=$!
find_game_window

full_screen_state() {
  if xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; then
    echo full
  else
    echo window
  fi
}

# watch MILLISECONDS: the watcher's report in watch.txt, its last line the
# summary; fails when a grab was wrong.
watch() { "$WATCH" "$WINDOW" "$1" >"$WORK/watch.txt" 2>&1; }

# The title first, settled, in full screen.
settled=""
for _ in $(seq 25); do
  game_running || fail "the game ended while showing its title"
  [ "$(full_screen_state)" = full ] && watch 300 && grep -q 'last shown' "$WORK/watch.txt" &&
    settled=yes && break
  sleep 0.2
done
[ -n "$settled" ] || fail "the title never showed in full screen"

expected=full
for switch in 1 2 3 4; do
  if [ "$expected" = full ]; then expected=window; else expected=full; fi
  xdotool windowfocus "$WINDOW" 2>/dev/null
  # The watch starts with the key: the first frames after it are the ones
  # at stake.
  (sleep 0.05 && xdotool key --clearmodifiers alt+Return) &
  watch 1500 || fail "switch $switch (to $expected):"$'\n'"$(cat "$WORK/watch.txt")"
  wait $!
  summary=$(tail -n 1 "$WORK/watch.txt")
  read -r _ grabs _ _ _ _ _ last <<<"$summary"
  # A grab through shared memory takes a few milliseconds; far fewer grabs
  # could miss a stale picture that lasts a few frames. The watcher goes on
  # up to 6 s on a loaded machine to reach them.
  [ "$grabs" -ge 20 ] || fail "switch $switch: only $grabs grabs in 6 s ($summary)"
  [ "$last" = shown ] || fail "switch $switch: the picture did not come back within 1.5 s ($summary)"
  [ "$(full_screen_state)" = "$expected" ] || fail "switch $switch did not go to $expected"
  echo "switch $switch to $expected: $summary"
done

escape_ends_game "after the switches"
echo "PASS: four switches with Alt+Enter, no grab showed the picture out of place"
exit 0
