#!/usr/bin/env bash
# The real program in a real X window: it opens its window, shows its picture
# full screen at twice the size and centred, hears the keyboard, switches to a
# window and back with the picture centred in the window's real size each
# time, asks the window manager for its minimum size, and ends with exit code
# 0 on Escape without taking the window manager's size for the player's.
# Then, with no window manager to hold the minimum size, a window made
# smaller than the picture shows all of it, shrunk.
#
# Usage: real_window_test.sh path/to/vel
# The game runs from a copy of the binary's folder (Graphics/ and Sounds/
# beside it: portable), so its settings stay out of the build.
set -u

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/vel (an executable game binary)" >&2
  exit 2
fi
SOURCE_GAME=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

for tool in Xvfb matchbox-window-manager xdotool xprop xwininfo import convert compare; do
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

# shellcheck source=../support/window_test.sh
. "$(dirname "$0")/../support/window_test.sh"
begin_window_test xvfb
GAME_DIR="$WORK/game"
cp -r "$(dirname "$SOURCE_GAME")" "$GAME_DIR"
rm -f "$GAME_DIR/settings.txt" "$GAME_DIR"/*.sav
GAME="$GAME_DIR/$(basename "$SOURCE_GAME")"

start_xvfb 91 99 "${SCREEN_W}x${SCREEN_H}" "$WORK/xvfb.log" || fail "no free X display among :91 to :99"

# Without a window manager, SDL's full screen comes out the wrong size.
start_matchbox

(cd "$GAME_DIR" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$GAME" --fullscreen) >"$WORK/game.log" 2>&1 &
GAME_PID=$!

find_game_window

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

# The window's real place and size on the screen: "X Y W H".
window_geometry() {
  xwininfo -id "$WINDOW" |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF}
         END{print x, y, w, h}'
}

# Polls until the picture sits at the largest whole factor that fits the
# window's real size, centred, with black all round it in the window.
expect_centred_in_window() {
  local name=$1 x y w h f pw ph px py inner edges
  for _ in $(seq 25); do
    game_running || fail "the game ended ($name)"
    read -r x y w h <<<"$(window_geometry)"
    f=$(( w / 640 < h / 480 ? w / 640 : h / 480 ))
    [ "$f" -ge 1 ] || f=1
    pw=$((640 * f)) ph=$((480 * f))
    px=$((x + (w - pw) / 2)) py=$((y + (h - ph) / 2))
    shot "$name"
    inner=$(brightest "$name" "${pw}x${ph}+$px+$py")
    # The rows and columns of the window outside the picture.
    edges=0
    [ "$py" -gt "$y" ] && edges=$((edges + $(brightest "$name" "${w}x$((py - y))+$x+$y")))
    [ $((py + ph)) -lt $((y + h)) ] &&
      edges=$((edges + $(brightest "$name" "${w}x$((y + h - py - ph))+$x+$((py + ph))")))
    [ "$px" -gt "$x" ] && edges=$((edges + $(brightest "$name" "$((px - x))x$h+$x+$y")))
    [ $((px + pw)) -lt $((x + w)) ] &&
      edges=$((edges + $(brightest "$name" "$((x + w - px - pw))x$h+$((px + pw))+$y")))
    [ "$inner" != 0 ] && [ "$edges" = 0 ] && return 0
    sleep 0.2
  done
  fail "$name: expected the picture at ${pw}x${ph}+$px+$py, centred in the window ${w}x$h+$x+$y" \
    "(picture $inner, around it $edges)"
}

# The window manager must hear of the minimum size (the picture's own).
expect_minimum_size_hint() {
  xprop -id "$WINDOW" WM_NORMAL_HINTS | grep -q 'minimum size: 640 by 480' ||
    fail "$1: no minimum size of 640 by 480 in the window's hints: $(xprop -id "$WINDOW" WM_NORMAL_HINTS)"
}

# Alt+Enter belongs to the display: it switches to a window (this window
# manager keeps every window at the screen's size, which the game must find
# out and centre the picture in) and back to full screen, after which the
# picture is where it was and frames still come; and once more to a window.
# Whether the window manager was told the window is full screen.
full_screen_state() {
  if xprop -id "$WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; then
    echo full
  else
    echo window
  fi
}

expect_state() {
  for _ in $(seq 25); do
    [ "$(full_screen_state)" = "$1" ] && return 0
    sleep 0.2
  done
  fail "$2"
}

expect_state full "the game did not start in full screen"
press alt+Return
expect_state window "Alt+Enter did not leave full screen"
expect_centred_in_window windowed
expect_minimum_size_hint windowed
press alt+Return
expect_state full "the second Alt+Enter did not go back to full screen"
expect_full_screen_picture back-to-full-screen
press alt+Return
expect_state window "the third Alt+Enter did not leave full screen"
expect_centred_in_window windowed-again
expect_minimum_size_hint windowed-again
press alt+Return
expect_state full "the fourth Alt+Enter did not go back to full screen"
expect_full_screen_picture full-screen-again

# Frames keep coming and keys reach the game: Space on the title screen
# starts a game, which changes the picture.
press space
expect_change_from back-to-full-screen playing ||
  fail "the picture did not change after Space (no frames, or the key was lost)"

# Escape ends the program, with exit code 0.
escape_ends_game "with a window manager"
# The window manager's sizes were never the player's choice of factor.
grep -qx 'scale = auto' "$GAME_DIR/settings.txt" ||
  fail "a size the window manager forced was kept as the player's: $(cat "$GAME_DIR/settings.txt")"

# Without a window manager nothing holds the minimum size: a window made
# smaller than the picture shows the whole picture, shrunk, not a cut part.
stop "$WM_PID"
WM_PID=""
(cd "$GAME_DIR" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$GAME" --window --scale 1) \
  >"$WORK/game.log" 2>&1 &
GAME_PID=$!
find_game_window
sleep 1
import -window "$WINDOW" "$WORK/whole.png" 2>/dev/null || fail "cannot take the window's picture"
xdotool windowsize "$WINDOW" 400 300
shrunk=""
for _ in $(seq 25); do
  import -window "$WINDOW" "$WORK/shrunk.png" 2>/dev/null || fail "cannot take the window's picture"
  if [ "$(identify -format '%wx%h' "$WORK/shrunk.png")" = 400x300 ]; then
    # Like the whole picture made smaller, unlike its top-left corner.
    convert "$WORK/whole.png" -sample 400x300! "$WORK/expected-small.png"
    convert "$WORK/whole.png" -crop 400x300+0+0 +repage "$WORK/cut.png"
    near=$(compare -metric RMSE "$WORK/shrunk.png" "$WORK/expected-small.png" null: 2>&1 | sed 's/ .*//')
    cut=$(compare -metric RMSE "$WORK/shrunk.png" "$WORK/cut.png" null: 2>&1 | sed 's/ .*//')
    if awk -v a="$near" -v b="$cut" 'BEGIN{exit !(a * 3 < b)}'; then
      shrunk=yes
      break
    fi
  fi
  sleep 0.2
done
[ -n "$shrunk" ] || fail "a window of 400 x 300 does not show the whole picture shrunk" \
  "(difference to the shrunk picture ${near:-?}, to a cut one ${cut:-?})"
escape_ends_game "no window manager"

[ -n "${VEL_SHOTS:-}" ] && cp "$WORK"/*.png "$VEL_SHOTS"/

echo "PASS: window shown on $DISPLAY, picture 2x centred in full screen and in the window" \
  "both ways, minimum size hinted, shrunk window shows it all, keys heard, exit code 0"
exit 0
