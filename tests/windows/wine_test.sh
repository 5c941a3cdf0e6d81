#!/usr/bin/env bash
# The Windows game under Wine, as a player gets it: the zip unpacks into a
# scratch folder and runs there with a fresh Wine prefix. vel.exe must open
# its window "Vel" and show the title picture, take keys, and end with exit
# code 0 on Escape; vel-replay.exe must reproduce the render goldens and the
# long run's trace byte for byte, its standard output included.
#
# Usage: wine_test.sh ZIP VEL-REPLAY.EXE NATIVE-BUILD
# NATIVE-BUILD is the native build whose test programs hold the goldens'
# checks; they are run again with the Windows vel-replay under Wine.
# VEL_WINE_SHOTS=DIR keeps the screenshots (title.png, level.png) there.
set -u

if [ $# -ne 3 ] || [ ! -f "$1" ] || [ ! -f "$2" ] || [ ! -d "$3" ]; then
  echo "usage: $0 vel-win64.zip vel-replay.exe native-build-folder" >&2
  exit 2
fi
ZIP=$(realpath "$1")
REPLAY=$(realpath "$2")
NATIVE=$(realpath "$3")
FIXTURES=$(realpath "$(dirname "$0")/../fixtures")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The window part runs inside its own X server; see inside_x below.
if [ "${VEL_WINE_INSIDE_X:-}" != 1 ]; then
  for tool in wine wineserver xvfb-run matchbox-window-manager xdotool import convert unzip cmp \
    x86_64-w64-mingw32-objdump; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (run scripts/setup)"
  done

  WORK=$(mktemp -d "${TMPDIR:-/tmp}/vel-wine.XXXXXX")
  export WINEPREFIX=$WORK/prefix WINEDEBUG=-all SDL_AUDIODRIVER=dummy
  # No offer to install .NET or a browser engine into the fresh prefix.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # shellcheck disable=SC2317  # called by the trap
  cleanup() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    rm -rf "$WORK"
  }
  trap cleanup EXIT
  trap 'exit 130' INT TERM

  # What a player unpacks.
  GAME=$WORK/Vel
  unzip -q "$ZIP" -d "$GAME" || fail "cannot unpack $ZIP"
  for entry in vel.exe README.txt LICENSE.txt Graphics/Titelbild.bmp Sounds/Juhu.wav; do
    [ -s "$GAME/$entry" ] || fail "the zip holds no $entry"
  done
  headers=$(x86_64-w64-mingw32-objdump -p "$GAME/vel.exe")
  grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || fail "vel.exe is not a GUI program"
  grep -q 'DLL Name: SDL2' <<<"$headers" && fail "vel.exe needs SDL2.dll"
  # From a command prompt, a GUI program's standard output goes nowhere.
  x86_64-w64-mingw32-objdump -p "$REPLAY" | grep -q '^Subsystem.*(Windows CUI)' ||
    fail "vel-replay.exe is not a console program"
  x86_64-w64-mingw32-objdump -h "$GAME/vel.exe" | grep -q ' \.rsrc ' ||
    fail "vel.exe has no resources (the icon)"

  echo "-- vel.exe under Wine and Xvfb"
  VEL_WINE_INSIDE_X=1 GAME=$GAME WORK=$WORK xvfb-run -a -s "-nolisten tcp -screen 0 1280x1024x24" \
    bash "$0" "$@" || exit 1

  echo "-- vel-replay.exe: the render goldens and the long run's trace"
  VEL_REPLAY_COMMAND="wine $REPLAY" "$NATIVE/tests/vel_render_tests" \
    --gtest_filter='Scenarios/GoldenTest.*' --gtest_brief=1 || fail "the render goldens differ"
  # The trace written to standard output, with the shipped pictures and sounds.
  RUN=$WORK/long-run
  mkdir -p "$RUN"
  cp -r "$GAME/Graphics" "$GAME/Sounds" "$FIXTURES/long_run/Level.sav" "$RUN/"
  (cd "$RUN" && wine "$REPLAY" --frames 3000 --trace - "$FIXTURES/long_run/script.txt") \
    >"$WORK/trace.jsonl" || fail "vel-replay.exe failed on the long run"
  gzip -dc "$FIXTURES/long_run/trace-3000.jsonl.gz" | cmp - "$WORK/trace.jsonl" ||
    fail "the long run's trace on standard output differs from the golden trace"
  echo "PASS: the Windows zip unpacks and plays under Wine; vel-replay.exe matches the goldens"
  exit 0
fi

# --- inside_x: the real program in the X server xvfb-run gave us ---

WM_PID=""
GAME_PID=""
# shellcheck disable=SC2317  # called by the trap
stop_all() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null
}
trap stop_all EXIT

matchbox-window-manager -use_titlebar no >"$WORK/wm.log" 2>&1 &
WM_PID=$!

# Started from its folder, as a double-click does.
(cd "$GAME" && exec wine vel.exe) >"$WORK/game.log" 2>&1 &
GAME_PID=$!

fail_x() {
  echo "FAIL: $*" >&2
  echo "--- Wine's output ---" >&2
  cat "$WORK/game.log" >&2
  exit 1
}
running() { kill -0 "$GAME_PID" 2>/dev/null; }

# A fresh prefix takes a few seconds to set up before the window comes.
WINDOW=""
for _ in $(seq 300); do
  running || fail_x "vel.exe ended before its window appeared"
  WINDOW=$(xdotool search --onlyvisible --name '^Vel$' 2>/dev/null | head -n 1)
  [ -n "$WINDOW" ] && break
  sleep 0.2
done
[ -n "$WINDOW" ] || fail_x "no window titled \"Vel\" within 60 s"

shot() { import -window root "$WORK/$1.png" 2>/dev/null || fail_x "cannot take a screenshot"; }
keep() { [ -n "${VEL_WINE_SHOTS:-}" ] && mkdir -p "$VEL_WINE_SHOTS" && cp "$WORK/$1.png" "$VEL_WINE_SHOTS/"; }
press() {
  xdotool windowfocus "$WINDOW" 2>/dev/null
  xdotool key --clearmodifiers "$1"
}

# The screen is 1280 x 1024: the 640 x 480 picture shows at twice its size,
# centred, with 32 black rows above and below.
PICTURE=1280x960+0+32
TOP_BAR=1280x32+0+0
BOTTOM_BAR=1280x32+0+992
colours() { convert "$WORK/$1.png" -crop "$2" +repage -format %k info:; }
brightest() { convert "$WORK/$1.png" -crop "$2" +repage -colorspace Gray -format '%[max]' info:; }
# on_screen SHOT MIN-COLOURS
on_screen() {
  [ "$(colours "$1" "$PICTURE")" -ge "$2" ] && [ "$(brightest "$1" "$TOP_BAR")" = 0 ] &&
    [ "$(brightest "$1" "$BOTTOM_BAR")" = 0 ]
}

# The title picture is a painting of thousands of colours, a level of
# hundreds; a black screen or a message box has a handful. Wine puts the
# full-screen window in its place a moment after it first draws.
for _ in $(seq 75); do
  running || fail_x "vel.exe ended while showing its title"
  shot title
  on_screen title 1000 && break
  sleep 0.2
done
on_screen title 1000 || fail_x "no title picture at twice its size, centred: $(colours title "$PICTURE")" \
  "colours, brightest top $(brightest title "$TOP_BAR"), bottom $(brightest title "$BOTTOM_BAR")"
keep title

# Space starts a game; swimming right ends the level's story and scrolls
# the sea.
press space
sleep 1
xdotool keydown Right
sleep 3
xdotool keyup Right
shot level
keep level
[ "$(compare -metric AE "$WORK/title.png" "$WORK/level.png" null: 2>&1)" != 0 ] ||
  fail_x "the picture did not change after Space"
on_screen level 300 || fail_x "the level shows only $(colours level "$PICTURE") colours"

press Escape
for _ in $(seq 100); do
  running || break
  sleep 0.1
done
running && fail_x "vel.exe was still running 10 s after Escape"
wait "$GAME_PID"
status=$?
GAME_PID=""
[ "$status" -eq 0 ] || fail_x "vel.exe exited with code $status after Escape"
echo "window \"Vel\": the title picture ($(colours title "$PICTURE") colours), a level, exit code 0 on Escape"
exit 0
