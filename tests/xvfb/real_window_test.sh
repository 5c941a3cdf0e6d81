#!/usr/bin/env bash
# The real program in a real X window: it opens its window, shows its picture
# full screen at twice the size and centred, hears the keyboard, survives the
# switch to a window and back, and ends with exit code 0 on Escape.
#
# Usage: real_window_test.sh path/to/vel
# The game runs in the folder of the binary, which holds Graphics/ and Sounds/.
set -u

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/vel (an executable game binary)" >&2
  exit 2
fi
GAME=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
GAME_DIR=$(dirname "$GAME")

for tool in Xvfb matchbox-window-manager xdotool import convert compare; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is missing (packages xvfb, matchbox-window-manager, xdotool, imagemagick)" >&2
    exit 1
  fi
done

# The screen is 1280 x 1024: the 640 x 480 picture fits twice (1280 x 960),
# leaving 32 black rows above and below.
SCREEN_W=1280
SCREEN_H=1024
BAR=32

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vel-xvfb.XXXXXX")
XVFB_PID=""
WM_PID=""
GAME_PID=""

# shellcheck source=../support/stop_process.sh
. "$(dirname "$0")/../support/stop_process.sh"

# shellcheck disable=SC2317  # called by the trap
cleanup() {
  stop "$GAME_PID"
  stop "$WM_PID"
  stop "$XVFB_PID"
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$WORK/game.log" ]; then
    echo "--- the game's output ---" >&2
    cat "$WORK/game.log" >&2
  fi
  exit 1
}

# Whether our X server owns display $1: its lock file names our server's
# process, and the socket is there. Two runs may try the same number at
# once; the lock decides which of them got it.
owns_display() {
  local owner
  owner=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock") || return 1
  [ "$owner" = "$XVFB_PID" ] && [ -S "/tmp/.X11-unix/X$1" ]
}

# A free display: skip numbers whose lock is taken, and take the next one if
# another run grabbed ours in between.
DISPLAY_NUMBER=""
for n in 91 92 93 94 95 96 97 98 99; do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 "${SCREEN_W}x${SCREEN_H}x24" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do
    owns_display "$n" && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$XVFB_PID" 2>/dev/null && owns_display "$n"; then
    DISPLAY_NUMBER=$n
    break
  fi
  stop "$XVFB_PID"
  XVFB_PID=""
done
[ -n "$DISPLAY_NUMBER" ] || fail "no free X display among :91 to :99"
export DISPLAY=":$DISPLAY_NUMBER"

# Without a window manager, SDL's full screen comes out the wrong size.
matchbox-window-manager -use_titlebar no >"$WORK/wm.log" 2>&1 &
WM_PID=$!
sleep 0.5
kill -0 "$WM_PID" 2>/dev/null || fail "matchbox-window-manager did not start: $(cat "$WORK/wm.log")"

(cd "$GAME_DIR" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$GAME" --fullscreen) >"$WORK/game.log" 2>&1 &
GAME_PID=$!

game_running() { kill -0 "$GAME_PID" 2>/dev/null; }

now_ms() { date +%s%3N; }

WINDOW=""
give_up=$(($(now_ms) + 10000))
while [ "$(now_ms)" -lt "$give_up" ]; do
  game_running || fail "the game ended before its window appeared"
  WINDOW=$(xdotool search --onlyvisible --name '^Vel$' 2>/dev/null | head -n 1)
  [ -n "$WINDOW" ] && break
  sleep 0.1
done
[ -n "$WINDOW" ] || fail "no visible window titled \"Vel\" within 10 s (a start-up error box?)"

# Keys go to the window that has the focus; make sure it is the game's.
press() {
  xdotool windowfocus "$WINDOW" 2>/dev/null
  xdotool key --clearmodifiers "$1"
}

shot() { import -window root "$WORK/$1.png" 2>/dev/null || fail "cannot take a screenshot"; }

# The brightest grey in a strip of the screenshot: 0 when it is all black.
brightest() {
  convert "$WORK/$1.png" -crop "$2" +repage -colorspace Gray -format '%[max]' info:
}

PICTURE="${SCREEN_W}x$((SCREEN_H - 2 * BAR))+0+$BAR"
TOP_BAR="${SCREEN_W}x$BAR+0+0"
BOTTOM_BAR="${SCREEN_W}x$BAR+0+$((SCREEN_H - BAR))"

# Polls until the picture is on screen at twice its size, centred on black.
expect_full_screen_picture() {
  local name=$1
  for _ in $(seq 25); do
    game_running || fail "the game ended while showing its picture ($name)"
    shot "$name"
    if [ "$(brightest "$name" "$PICTURE")" != 0 ] && [ "$(brightest "$name" "$TOP_BAR")" = 0 ] &&
      [ "$(brightest "$name" "$BOTTOM_BAR")" = 0 ]; then
      return 0
    fi
    sleep 0.2
  done
  fail "$name: expected the picture scaled 2x and centred with black bars of $BAR rows" \
    "(picture $(brightest "$name" "$PICTURE"), top $(brightest "$name" "$TOP_BAR")," \
    "bottom $(brightest "$name" "$BOTTOM_BAR"))"
}

# The number of pixels in which two screenshots differ inside the picture.
difference() {
  convert "$WORK/$1.png" -crop "$PICTURE" +repage "$WORK/$1-crop.png"
  convert "$WORK/$2.png" -crop "$PICTURE" +repage "$WORK/$2-crop.png"
  # compare reports the count on standard error.
  # shellcheck disable=SC2069
  compare -metric AE "$WORK/$1-crop.png" "$WORK/$2-crop.png" null: 2>&1 >/dev/null
}

expect_full_screen_picture title

# Polls until a new screenshot differs from an earlier one in the picture.
expect_change_from() {
  local before=$1 name=$2
  for _ in $(seq 25); do
    game_running || fail "the game ended ($name)"
    shot "$name"
    [ "$(difference "$before" "$name")" != 0 ] && return 0
    sleep 0.2
  done
  return 1
}

# Alt+Enter belongs to the display: it switches to a window (the window
# manager places it, so the picture moves) and back to full screen, after
# which the picture is where it was and frames still come.
press alt+Return
expect_change_from title windowed || fail "Alt+Enter did not leave full screen"
press alt+Return
sleep 0.5
expect_full_screen_picture back-to-full-screen

# Frames keep coming and keys reach the game: Space on the title screen
# starts a game, which changes the picture.
press space
expect_change_from back-to-full-screen playing ||
  fail "the picture did not change after Space (no frames, or the key was lost)"

# Escape ends the program, with exit code 0.
press Escape
for _ in $(seq 50); do
  game_running || break
  sleep 0.1
done
game_running && fail "the game was still running 5 s after Escape"
wait "$GAME_PID"
status=$?
GAME_PID=""
[ "$status" -eq 0 ] || fail "the game exited with code $status after Escape"

echo "PASS: window shown on $DISPLAY, picture 2x centred, keys heard, exit code 0"
exit 0
