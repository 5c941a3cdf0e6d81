#!/usr/bin/env bash
# The Windows game under Wine, as players get it, in a fresh Wine prefix
# whose user is "Jürgen" (so %APPDATA% is C:\users\Jürgen\AppData\Roaming):
#
# - vel.exe itself: a self-contained GUI program whose manifest declares
#   per-monitor DPI awareness and the supported Windows versions, with a
#   version resource, and no build machine's path inside;
# - --version, --help and a bad option: the text and the exit codes, on
#   standard output and error when there are any, in a message box when not;
#   a demo that cannot be read or written the same way;
# - README.txt and LICENSE.txt as Windows text (CRLF, a paragraph a line),
#   the zip holding only what the game needs, the icon's 16 and 32 pixel
#   images drawn for their size;
# - the zip, unpacked into "Spiele-Jürgen\日本語\Vel": the saves there are
#   read (the title shows their table), a finished game writes them, and the
#   next start reads them back; with that folder read-only the game falls
#   back to %APPDATA%\vel without a word;
# - vel-setup.exe: its pages in German for all users and in English for the
#   current user (screenshots of each), the links named in that language,
#   .demo files opening with the game (one opened through the registered
#   type plays true); each removed whole by the uninstall entry's own
#   command; an all-users install removed whole by uninstall.exe /S alone; a
#   silent install for the current user, the game started from the Start
#   menu keeping its settings in %APPDATA%\vel, and a silent uninstall that
#   leaves those and nothing else;
# - --scale 2 alone opens a window of 1280 x 960;
# - demos across systems, by names beyond ASCII: one recorded by the Linux
#   game plays true in vel-replay.exe and dropped onto vel.exe, which leaves
#   the player's saves alone; one recorded by vel.exe --record plays true in the
#   Linux vel-replay, to the saves vel.exe wrote;
# - vel-replay.exe reproduces the render goldens and the long run's trace
#   byte for byte.
#
# Usage: wine_test.sh ZIP VEL-REPLAY.EXE NATIVE-BUILD
# The installer is taken from beside the zip (VEL_SETUP names another).
# NATIVE-BUILD is the native build: its test programs hold the goldens'
# checks, and its vel-replay draws the pictures the game must show.
# VEL_WINE_SHOTS=DIR keeps the screenshots there.
set -u

if [ $# -ne 3 ] || [ ! -f "$1" ] || [ ! -f "$2" ] || [ ! -d "$3" ]; then
  echo "usage: $0 vel-win64.zip vel-replay.exe native-build-folder" >&2
  exit 2
fi
ZIP=$(realpath "$1")
REPLAY=$(realpath "$2")
NATIVE=$(realpath "$3")
SETUP=$(realpath "${VEL_SETUP:-$(dirname "$ZIP")/vel-setup.exe}")
HERE=$(realpath "$(dirname "$0")")
FIXTURES=$HERE/../fixtures
SOURCE_ROOT=$(realpath "$HERE/../..")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# ---------------------------------------------------------------------------
# Outside the X server: the files themselves.

if [ "${VEL_WINE_INSIDE_X:-}" != 1 ]; then
  for tool in wine wineserver xvfb-run matchbox-window-manager xdotool xwininfo import convert \
    compare unzip cmp wrestool strings x86_64-w64-mingw32-objdump; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (run scripts/setup)"
  done
  [ -f "$SETUP" ] || fail "no installer $SETUP"
  [ -x "$NATIVE/vel-replay" ] || fail "no $NATIVE/vel-replay"

  WORK=$(mktemp -d "${TMPDIR:-/tmp}/vel-wine.XXXXXX")
  # A user name and folders beyond ASCII, in the prefix's own user folder.
  export WINEPREFIX=$WORK/prefix WINEDEBUG=-all SDL_AUDIODRIVER=dummy USER=Jürgen LOGNAME=Jürgen
  # No offer to install .NET or a browser engine into the fresh prefix.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # shellcheck disable=SC2317  # called by the trap
  cleanup() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    chmod -R u+w "$WORK" 2>/dev/null
    rm -rf "$WORK"
  }
  trap cleanup EXIT
  trap 'exit 130' INT TERM

  # What a player unpacks: one folder, Vel.
  FOLDER=$WORK/Spiele-Jürgen/日本語
  mkdir -p "$FOLDER"
  top=$(unzip -Z1 "$ZIP" | cut -d/ -f1 | sort -u | tr '\n' ' ')
  [ "$top" = "Vel " ] || fail "the zip's top level is \"$top\", not one folder Vel"
  unzip -q "$ZIP" -d "$FOLDER" || fail "cannot unpack $ZIP"
  GAME=$FOLDER/Vel
  for entry in vel.exe README.txt LICENSE.txt Graphics/Titelbild.bmp Sounds/Juhu.wav; do
    [ -s "$GAME/$entry" ] || fail "the zip holds no Vel/$entry"
  done
  for notice in "MIT License" "Creative Commons Attribution 4.0" "Sam Lantinga" "HIDAPI" \
    "SDL2_mixer" "Sean Barrett" "MinGW-w64" "ZPL-2.1" "GCC Runtime Library Exception"; do
    grep -q "$notice" "$GAME/LICENSE.txt" || fail "LICENSE.txt carries nothing of \"$notice\""
  done
  grep -q 'assets/\|docs/screenshots' "$GAME/LICENSE.txt" && fail "LICENSE.txt speaks of the sources"
  for topic in "--no-sound" "%APPDATA%\\\\vel" "Uninstall" "last-session.demo" "drop it onto vel.exe" \
    "--record"; do
    grep -q -- "$topic" "$GAME/README.txt" || fail "README.txt does not mention $topic"
  done
  # Windows text: CRLF line ends, and each paragraph on one line (Notepad
  # and the installer's licence page wrap it to their width); headings,
  # lists and the blank lines between paragraphs kept.
  for text in README.txt LICENSE.txt; do
    [ "$(grep -c $'\r$' "$GAME/$text")" = "$(wc -l <"$GAME/$text")" ] || fail "$text has lines without CRLF"
  done
  grep -q $'^The game keeps every session as a demo, the file last-session.demo beside your highscores (below); the next session replaces it\\. ' \
    "$GAME/README.txt" || fail "README.txt keeps hard line breaks inside its paragraphs"
  grep -q $'^Keys\r$' "$GAME/README.txt" && grep -q $'^Escape         quit\r$' "$GAME/README.txt" ||
    fail "README.txt lost its headings or its table of keys"
  grep -q $'^Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated documentation files' \
    "$GAME/LICENSE.txt" || fail "LICENSE.txt keeps hard line breaks inside the MIT licence"
  # Every library's section keeps its paragraphs apart.
  stb=$(sed -n '/^stb_image/,/^The MinGW-w64 runtime/p' "$GAME/LICENSE.txt")
  [ "$(grep -c $'^\r$' <<<"$stb")" -ge 6 ] || fail "the stb_image section of LICENSE.txt lost its blank lines"
  # The window takes its icon from vel.exe: nothing else beside it.
  extra=$(cd "$GAME" && ls -A | grep -v -x -e vel.exe -e README.txt -e LICENSE.txt -e Graphics -e Sounds)
  [ -z "$extra" ] || fail "the zip holds more than the game needs: $extra"
  # The icon in vel.exe at 16 and 32 pixels is the drawing made for that
  # size, not the big one shrunk.
  mkdir -p "$WORK/icons"
  wrestool -x --type=14 "$GAME/vel.exe" -o "$WORK/icons/vel.ico" 2>/dev/null || fail "vel.exe holds no icon"
  for size in 16 32 48 256; do
    convert "$WORK/icons/vel.ico" -format '%w\n' info: | grep -qx "$size" || fail "vel.exe's icon has no $size px image"
  done
  for size in 16 32; do
    index=$(convert "$WORK/icons/vel.ico" -format '%p %w\n' info: | awk -v w="$size" '$2 == w { print $1; exit }')
    convert "$WORK/icons/vel.ico[$index]" "$WORK/icons/icon-$size.png" 2>/dev/null ||
      fail "cannot take the $size px icon out of vel.exe"
    colours=$(convert "$WORK/icons/icon-$size.png" -alpha off -format %k info:)
    [ "$colours" -le 8 ] || fail "the $size px icon has $colours colours: the big drawing shrunk, not its own"
  done

  headers=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$GAME/vel.exe")
  grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || fail "vel.exe is not a GUI program"
  grep -q 'DLL Name: SDL2' <<<"$headers" && fail "vel.exe needs SDL2.dll"
  # From a command prompt, a GUI program's standard output goes nowhere.
  x86_64-w64-mingw32-objdump -p "$REPLAY" | grep -q '^Subsystem.*(Windows CUI)' ||
    fail "vel-replay.exe is not a console program"

  # The manifest and the version information, read from the program.
  manifest=$(wrestool -x --raw --type=24 "$GAME/vel.exe" 2>/dev/null)
  for want in 'PerMonitorV2' '<dpiAware[^>]*>true/pm<' 'requestedExecutionLevel level="asInvoker"' \
    '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' '<activeCodePage[^>]*>UTF-8<'; do
    grep -q "$want" <<<"$manifest" || fail "vel.exe's manifest lacks $want"
  done
  version=$("$NATIVE/game/vel" --version | sed -n 's/^vel //p')
  holder=$(sed -n 's/^Copyright (c) [0-9]* //p' "$SOURCE_ROOT/LICENSE" | head -n 1)
  info=$(wrestool -x --raw --type=16 "$GAME/vel.exe" 2>/dev/null | strings -el -n 3 | tr '\n' '|')
  for want in "|ProductName|Vel|" "|ProductVersion|$version|" "|FileVersion|$version|" \
    "|CompanyName|$holder|" "|LegalCopyright|Copyright (c) [0-9]* $holder|"; do
    grep -q -- "$want" <<<"$info" || fail "vel.exe's version information lacks $want: $info"
  done

  # Nothing of the machine it was built on, and no link time: two builds of
  # one commit give the same bytes.
  grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' <<<"$headers" ||
    fail "vel.exe carries a link time: $(grep '^Time/Date' <<<"$headers")"
  for path in "$SOURCE_ROOT" "${XDG_CACHE_HOME:-$HOME/.cache}/vel-windows" "vel-windows/work."; do
    grep -q -a -F "$path" "$GAME/vel.exe" && fail "vel.exe names the build path $path"
  done

  echo "-- vel.exe, the zip's game and the installer under Wine and Xvfb"
  export version holder
  VEL_WINE_INSIDE_X=1 GAME=$GAME WORK=$WORK SETUP=$SETUP NATIVE=$NATIVE REPLAY=$REPLAY \
    xvfb-run -a -s "-nolisten tcp -screen 0 1280x1024x24" bash "$0" "$@" || exit 1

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
  echo "PASS: the Windows zip and installer work under Wine; vel-replay.exe matches the goldens"
  exit 0
fi

# ---------------------------------------------------------------------------
# Inside the X server xvfb-run gave us.

WM_PID=""
GAME_PID=""
# shellcheck disable=SC2317  # called by the trap
stop_all() {
  [ -n "${RO_MOUNT:-}" ] && umount "$RO_MOUNT" 2>/dev/null
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null
}
trap stop_all EXIT

matchbox-window-manager -use_titlebar no >"$WORK/wm.log" 2>&1 &
WM_PID=$!

fail_x() {
  echo "FAIL: $*" >&2
  echo "--- Wine's output ---" >&2
  cat "$WORK/game.log" >&2 2>/dev/null
  exit 1
}
# A game started through a shortcut is no child of ours: its window tells.
running() {
  if [ -n "$GAME_PID" ]; then
    kill -0 "$GAME_PID" 2>/dev/null
  else
    [ -n "$(xdotool search --onlyvisible --name '^Vel$' 2>/dev/null)" ]
  fi
}

APPDATA_UNIX=$WINEPREFIX/drive_c/users/Jürgen/AppData/Roaming
USER_SAVES=$APPDATA_UNIX/vel

# find_window TITLE SECONDS: the id of the first visible window so titled.
find_window() {
  local id=""
  for _ in $(seq $(($2 * 5))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.2
  done
  echo "$id"
}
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
# differing SHOT REFERENCE.bmp: how many of the picture's pixels differ from
# what the native build draws (colours a little apart count as the same:
# the two may expand 16-bit colour to 24 bits in their own ways). The start
# level's digit alone is some 40 pixels, so it is compared on its own.
# A third argument compares only that part of the 640 x 480 picture.
differing() {
  local part=${3:-640x480+0+0}
  convert "$WORK/$1.png" -crop "$PICTURE" +repage -sample 50% -crop "$part" +repage \
    "$WORK/$1-picture.png"
  convert "$2" -crop "$part" +repage "$WORK/$1-reference.png"
  compare -metric AE -fuzz 3% "$WORK/$1-picture.png" "$WORK/$1-reference.png" null: 2>&1 |
    cut -d' ' -f1
}

# start_game FOLDER ARGS...: vel.exe from FOLDER, started elsewhere (a
# shortcut's working folder is not the game's), and its window.
start_game() {
  local folder=$1
  shift
  (cd "$WORK" && exec wine "$folder/vel.exe" "$@") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  # A fresh prefix takes a few seconds to set up before the window comes.
  WINDOW=$(find_window '^Vel$' 60)
  [ -n "$WINDOW" ] || fail_x "no window titled \"Vel\" within 60 s"
}
# title_shows SHOT REFERENCE.bmp: waits for the title picture and checks that
# it is the one the native build draws from the same saves.
title_shows() {
  local diff=""
  # Wine puts the full-screen window in its place a moment after it first
  # draws.
  for _ in $(seq 75); do
    running || fail_x "vel.exe ended while showing its title"
    shot "$1"
    if on_screen "$1" 1000; then
      diff=$(differing "$1" "$2")
      [ "$diff" -lt 20 ] && break
    fi
    sleep 0.2
  done
  keep "$1"
  on_screen "$1" 1000 || fail_x "$1: no title picture at twice its size, centred"
  [ "$diff" -lt 20 ] || fail_x "$1: the title is not the native one ($diff pixels differ): wrong saves?"
}
quit_game() {
  press Escape
  for _ in $(seq 100); do
    running || break
    sleep 0.1
  done
  running && fail_x "vel.exe was still running 10 s after Escape"
  [ -n "$GAME_PID" ] || return 0
  wait "$GAME_PID"
  local status=$?
  GAME_PID=""
  [ "$status" -eq 0 ] || fail_x "vel.exe exited with code $status after Escape"
}

# reference NAME SAVES-FOLDER: the title the native build draws with these
# saves (no saves at all for an empty folder), as NAME.bmp.
reference() {
  local dir=$WORK/ref-$1
  mkdir -p "$dir"
  cp -r "$GAME/Graphics" "$GAME/Sounds" "$dir/"
  cp "$2"/*.sav "$dir/" 2>/dev/null
  : >"$dir/none.txt"
  "$NATIVE/vel-replay" --dir "$dir" --frames 1 --shot "1:$WORK/$1.bmp" "$dir/none.txt" ||
    fail_x "the native vel-replay cannot draw the $1 title"
}

# --- The saves in the umlaut folder: read, written, read back ---

# Names A to H with nothing scored, and the last game in the eighth level.
SEED=$WORK/seed
mkdir -p "$SEED"
for letter in A B C D E F G H; do printf '%s\0\0' "$letter$letter$letter$letter$letter$letter$letter"; done \
  >"$SEED/HighscoreNames.sav"
head -c 32 /dev/zero >"$SEED/Highscore.sav"
printf '\7\0\0\0' >"$SEED/Level.sav"
cp "$SEED"/*.sav "$GAME/"
reference seeded "$SEED"
reference defaults "$WORK/nothing"
[ "$(compare -metric AE "$WORK/seeded.bmp" "$WORK/defaults.bmp" null: 2>&1 | cut -d' ' -f1)" -gt 1000 ] ||
  fail_x "the seeded table does not show on the title"

start_game "$GAME"
title_shows umlaut-title "$WORK/seeded.bmp"

quit_game

# A game played to its end by the Windows build of the game's own code
# (vel-replay.exe, the same start-up and saving as vel.exe, but headless and
# so to the frame), in the umlaut folder given on its command line: the
# deepest level, swimming right into everything until the energy is gone at
# frame 928; Enter ends the name entry, which saves.
printf '%s\n' "1 down up" "2 down up" "3 down up" "4 down up" "5 down up" "6 down up" \
  "7 down up" "8 down space" "20 down right" "940 down enter" >"$WORK/to-the-end.txt"
(cd "$WORK" && wine "$REPLAY" --dir "$GAME" --frames 950 "$WORK/to-the-end.txt") \
  >"$WORK/replay.log" 2>&1 || fail_x "vel-replay.exe did not play the game to its end: $(cat "$WORK/replay.log")"
cmp -s "$SEED/HighscoreNames.sav" "$GAME/HighscoreNames.sav" &&
  fail_x "no highscores saved in $GAME"
# The new entry stands at the top and pushed the rest down; a score of 0
# stores no name, so it keeps the name it replaced.
records() { od -An -tx1 -w9 -v; }
expected=$(for letter in A A B C D E F G; do printf '%s\0\0' "$letter$letter$letter$letter$letter$letter$letter"; done |
  records)
[ "$(records <"$GAME/HighscoreNames.sav")" = "$expected" ] ||
  fail_x "HighscoreNames.sav does not hold the old names one place down"
cmp -s -i 4 "$SEED/Highscore.sav" "$GAME/Highscore.sav" ||
  fail_x "Highscore.sav does not hold the old scores one place down"
[ "$(stat -c %s "$GAME/Highscore.sav")" = 32 ] || fail_x "Highscore.sav is not 32 bytes"
cmp -s "$SEED/Level.sav" "$GAME/Level.sav" || fail_x "Level.sav does not hold the eighth level"
[ -s "$GAME/settings.txt" ] || fail_x "no settings.txt written in $GAME by vel.exe"
left=$(cd "$GAME" && ls -A | grep -v -x -e vel.exe -e README.txt -e LICENSE.txt -e Graphics \
  -e Sounds -e HighscoreNames.sav -e Highscore.sav -e Level.sav -e settings.txt \
  -e last-session.demo -e vel.lock)
[ -z "$left" ] || fail_x "the save left behind: $left"
[ -e "$USER_SAVES" ] && [ -n "$(ls -A "$USER_SAVES")" ] &&
  fail_x "the portable game wrote into %APPDATA%\\vel: $(ls -A "$USER_SAVES")"

# Read back by the next start.
reference written "$GAME"
start_game "$GAME"
title_shows umlaut-again "$WORK/written.bmp"
quit_game
echo "umlaut folder: the saves were read, written and read back"

# --- A folder the player may not write: the per-user folder, silently ---

if [ "$(id -u)" = 0 ]; then
  # Permissions do not hold root back; a read-only mount does.
  mount --bind "$GAME" "$GAME" && mount -o remount,ro,bind "$GAME" ||
    fail_x "cannot make $GAME read-only"
  RO_MOUNT=$GAME
else
  chmod -R a-w "$GAME"
fi
start_game "$GAME"
# The saves beside the program cannot be kept there, so the game keeps (and
# so reads) none of them: the default table.
title_shows readonly-title "$WORK/defaults.bmp"
quit_game
[ -n "${RO_MOUNT:-}" ] && umount "$RO_MOUNT" && RO_MOUNT=""
chmod -R u+w "$GAME"
[ -s "$USER_SAVES/settings.txt" ] || fail_x "no settings.txt in %APPDATA%\\vel"
grep -qi 'error\|fehler' "$WORK/game.log" && fail_x "the fall-back was not silent: $(cat "$WORK/game.log")"
echo "read-only folder: the settings went to %APPDATA%\\vel"
rm -rf "$USER_SAVES"

# --- Messages: --version, --help and a bad option ---

out=$(cd "$WORK" && wine "$GAME/vel.exe" --version 2>/dev/null)
status=$?
[ "$status" = 0 ] && [ "$out" = "vel $version" ] || fail_x "vel.exe --version: \"$out\", status $status"
err=$(cd "$WORK" && wine "$GAME/vel.exe" --bogus 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] && grep -q "unrecognised option '--bogus'" <<<"$err" ||
  fail_x "vel.exe --bogus: \"$err\", status $status"
# Started without a console (from Explorer or a shortcut: start.exe runs it
# through the shell as they do, with no standard handles, and hands back its
# exit status) the help shows in a message box.
without_console() {
  (cd "$WORK" && exec wine start /wait "$(winepath -w "$GAME/vel.exe")" "$@") \
    </dev/null >/dev/null 2>&1 &
  GAME_PID=$!
}
without_console --help
WINDOW=$(find_window '^Vel$' 30)
[ -n "$WINDOW" ] || fail_x "vel.exe --help without a console shows no message box"
sleep 0.5
shot help-box
keep help-box
press Return
wait "$GAME_PID"
status=$?
GAME_PID=""
[ "$status" = 0 ] || fail_x "vel.exe --help in a message box exited with $status"
echo "messages: --version and a bad option on the console, --help in a message box"

# --- A table game sent by vel.exe --submit (WinHTTP) to the native vel-table ---

if [ -x "$NATIVE/vel-table" ] && [ -x "$NATIVE/vel-make-table-game" ]; then
  # shellcheck source=../support/table_server.sh
  . "$(dirname "$0")/../support/table_server.sh"
  TABLE_PORT=$(free_port) || fail_x "no free port for the table"
  "$NATIVE/vel-table" --listen "127.0.0.1:$TABLE_PORT" --db "sqlite:$WORK/table.sqlite" --workers 1 \
    >"$WORK/table.log" 2>&1 &
  TABLE_PID=$!
  wait_healthy "http://127.0.0.1:$TABLE_PORT" 30 "$TABLE_PID" || fail_x "the table server did not come up"
  "$NATIVE/vel-make-table-game" --seed 3 --out "$WORK/tisch.demo" 2>/dev/null || fail_x "the bot made no table game"
  out=$(cd "$WORK" && wine "$GAME/vel.exe" --submit tisch.demo --table "http://127.0.0.1:$TABLE_PORT" 2>&1)
  status=$?
  [ "$status" = 0 ] && grep -q "accepted: place 1" <<<"$out" ||
    fail_x "vel.exe --submit of a table game: \"$out\", status $status"
  sed '0,/^save Level.sav -$/s//save Level.sav BwAAAA==/' "$WORK/tisch.demo" >"$WORK/gespeichert.demo"
  err=$(cd "$WORK" && wine "$GAME/vel.exe" --submit gespeichert.demo --table "http://127.0.0.1:$TABLE_PORT" 2>&1 >/dev/null)
  status=$?
  [ "$status" = 3 ] && grep -q "rejected: " <<<"$err" ||
    fail_x "vel.exe --submit of a demo with saves: \"$err\", status $status"
  kill "$TABLE_PID" 2>/dev/null
  wait "$TABLE_PID" 2>/dev/null
  echo "table: vel.exe --submit accepted (0) and refused with the reason (3) by a real vel-table"
fi

# --- Demos across systems, by names beyond ASCII ---

DEMOS=$WORK/Démos-Ærøskøbing
mkdir -p "$DEMOS"
# A demo recorded by the Linux game plays true in vel-replay.exe and in
# vel.exe --demo (Tab fast-forwards), which leaves the player's saves,
# settings and last session as they were.
# A demo that cannot be written, or one that cannot be read, stops vel.exe
# before its window opens, with status 2 and the reason.
err=$(cd "$WORK" && wine "$GAME/vel.exe" --record "$DEMOS/kein Ordner/x.demo" 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] && grep -q "cannot write the demo" <<<"$err" ||
  fail_x "vel.exe --record to a missing folder: \"$err\", status $status"
printf 'demo 1\nsave Level.sav **\n' >"$DEMOS/kaputt-Ø.demo"
err=$(cd "$WORK" && wine "$GAME/vel.exe" --demo "$DEMOS/kaputt-Ø.demo" 2>&1 >/dev/null)
status=$?
[ "$status" = 2 ] && grep -q "kaputt-Ø.demo line 2: " <<<"$err" ||
  fail_x "vel.exe --demo of a broken demo: \"$err\", status $status"
LINUX_DEMO=$DEMOS/Linux-日本語.demo
cp "$FIXTURES/demo/desktop.demo" "$LINUX_DEMO"
(cd "$WORK" && wine "$REPLAY" --dir "$GAME" "$LINUX_DEMO") >"$WORK/replay.log" 2>&1 ||
  fail_x "vel-replay.exe did not play the Linux demo true (status $?): $(cat "$WORK/replay.log")"
grep -q "ran true" "$WORK/replay.log" || fail_x "vel-replay.exe did not say the Linux demo ran true"

# Without a console (started from Explorer, a shortcut or a file dropped
# onto it), the reason a demo cannot be read or written shows in a message
# box, and the program ends with status 2 once it is answered.
refused_in_box() {
  local name=$1
  shift
  without_console "$@"
  WINDOW=$(find_window '^Vel$' 30)
  [ -n "$WINDOW" ] || fail_x "vel.exe $* without a console shows no message box"
  sleep 0.5
  shot "$name"
  keep "$name"
  press Return
  wait "$GAME_PID"
  status=$?
  GAME_PID=""
  [ "$status" = 2 ] || fail_x "vel.exe $* in a message box exited with $status, not 2"
}
refused_in_box box-record --record "$(winepath -w "$DEMOS")\\kein Ordner\\x.demo"
refused_in_box box-demo "$(winepath -w "$DEMOS/kaputt-Ø.demo")"
echo "demos: refused in a message box without a console"

KEPT=$WORK/kept
mkdir -p "$KEPT"
echo "an older session" >"$GAME/last-session.demo"
cp "$GAME"/*.sav "$GAME/settings.txt" "$GAME/last-session.demo" "$KEPT/"
# Dropped onto vel.exe, as Explorer hands it over: its Windows path alone.
(cd "$WORK" && exec wine "$GAME/vel.exe" "$(winepath -w "$LINUX_DEMO")") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
WINDOW=$(find_window '^Vel$' 60)
[ -n "$WINDOW" ] || fail_x "vel.exe with a demo dropped onto it opened no window"
press Tab
# The verdict is told on standard error as it goes up on screen, where it
# stays until a key.
for _ in $(seq 600); do
  grep -q "ran true" "$WORK/game.log" && break
  running || break
  sleep 0.2
done
grep -q "Linux-日本語.demo: the demo ran true" "$WORK/game.log" ||
  fail_x "vel.exe did not say the Linux demo dropped onto it ran true"
sleep 0.5
shot demo-verdict
keep demo-verdict
press space
for _ in $(seq 100); do
  running || break
  sleep 0.1
done
running && fail_x "vel.exe --demo was still running 10 s after its verdict and a key"
wait "$GAME_PID"
status=$?
GAME_PID=""
[ "$status" = 0 ] || fail_x "vel.exe --demo of the Linux demo ended with status $status"
for file in "$KEPT"/*; do
  cmp -s "$file" "$GAME/$(basename "$file")" || fail_x "vel.exe --demo changed the player's $(basename "$file")"
done
echo "demos: bad names refused with status 2; one recorded on Linux plays true in vel-replay.exe and dropped onto vel.exe"

# A demo recorded by vel.exe --record plays true in the Linux vel-replay, to
# the saves vel.exe wrote. Any game over enters the empty table; the start
# levels go up to 8, where the fish swimming right is soon lost. The name is
# typed every few seconds, as the game's pace here cannot be known (keys
# typed while playing are recorded like any other). A hit sets the fish's
# course and only a new press of Right steers it again, so Right is pressed
# anew after the typing, which ends its repeat.
head -c 72 /dev/zero >"$GAME/HighscoreNames.sav"
head -c 32 /dev/zero >"$GAME/Highscore.sav"
printf '\7\0\0\0' >"$GAME/Level.sav"
touch -d '2001-01-01' "$GAME"/*.sav
touch "$WORK/marker"
WINE_DEMO=$DEMOS/Aufnahme-Jürgen.demo
start_game "$GAME" --window --scale 1 --record "$WINE_DEMO"
sleep 2
xdotool windowfocus "$WINDOW" 2>/dev/null
xdotool key --delay 80 Up Up Up Up Up Up Up space
sleep 2
xdotool keydown Right
for _ in $(seq 40); do
  sleep 3
  running || break
  xdotool windowfocus "$WINDOW" 2>/dev/null
  xdotool key --delay 80 a Return
  xdotool keyup Right keydown Right
  [ -n "$(find "$GAME" -name Highscore.sav -newer "$WORK/marker")" ] && break
done
xdotool keyup Right
sleep 1
quit_game
[ -n "$(find "$GAME" -name Highscore.sav -newer "$WORK/marker")" ] ||
  fail_x "vel.exe --record wrote no highscores in two minutes (the fish was never lost?)"
grep -q '^end ' "$WINE_DEMO" || fail_x "the demo vel.exe recorded has no end line"
mkdir -p "$WORK/replayed"
(cd "$WORK" && "$NATIVE/vel-replay" --saves "$WORK/replayed" "$WINE_DEMO") >"$WORK/replay.log" 2>&1 ||
  fail_x "the Linux vel-replay did not play the demo from vel.exe true (status $?): $(cat "$WORK/replay.log")"
grep -q "ran true" "$WORK/replay.log" || fail_x "vel-replay did not say the demo from vel.exe ran true"
for file in HighscoreNames.sav Highscore.sav Level.sav; do
  cmp -s "$GAME/$file" "$WORK/replayed/$file" || fail_x "$file differs between vel.exe and the Linux vel-replay"
done
echo "demos: one recorded by vel.exe ($(grep -c -E '^[0-9]+ ' "$WINE_DEMO") keys) plays true on Linux, to the same saves"

# --- --scale 2 alone opens a window of twice the picture's size ---

# This window manager keeps every window at the screen's size; the window's
# own size shows without it.
kill "$WM_PID" 2>/dev/null
wait "$WM_PID" 2>/dev/null
WM_PID=""
start_game "$GAME" --scale 2
size=""
for _ in $(seq 50); do
  size=$(xwininfo -id "$WINDOW" | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w "x" h}')
  [ "$size" = 1280x960 ] && break
  sleep 0.2
done
[ "$size" = 1280x960 ] || fail_x "vel.exe --scale 2 opened a window of $size, not 1280 x 960"
for _ in $(seq 25); do
  shot scale-2
  on_screen scale-2 1000 && break
  sleep 0.2
done
keep scale-2
on_screen scale-2 1000 || fail_x "vel.exe --scale 2 does not fill its window with the picture"
quit_game
matchbox-window-manager -use_titlebar no >"$WORK/wm.log" 2>&1 &
WM_PID=$!
echo "--scale 2: a window of 1280 x 960"

# --- The installer ---

ALL_USERS=$WINEPREFIX/drive_c/Program\ Files/Vel
PUBLIC_MENU=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
INSTALLED=$WINEPREFIX/drive_c/users/Jürgen/AppData/Local/Programs/Vel
MENU=$APPDATA_UNIX/Microsoft/Windows/Start\ Menu/Programs
machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vel'
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vel'
# reg prints the user's name in the console's code page, not in UTF-8: it is
# turned into UTF-8, so that a path read back can be handed to wine again.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | LC_ALL=C sed -n 's/.*REG_[A-Z_]* *//p' |
    iconv -f CP437 -t UTF-8
}
reg_default() {
  wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | LC_ALL=C sed -n 's/.*REG_SZ *//p' |
    iconv -f CP437 -t UTF-8
}
# wait_gone PATH: until the uninstaller's copy of itself has removed PATH.
wait_gone() {
  for _ in $(seq 100); do
    [ -e "$1" ] || break
    sleep 0.2
  done
  wineserver -w
}
# wait_window_gone ID SECONDS
wait_window_gone() {
  for _ in $(seq $(($2 * 5))); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  return 1
}

# The installer speaks the system's language, and the player's folders hold
# a name beyond ASCII: both need the locales it is tried in, which a fresh
# machine has not generated. They are made for this test alone.
LOCALES=$WORK/locales
mkdir -p "$LOCALES"
for language in de_DE en_US; do
  localedef -i "$language" -f UTF-8 "$LOCALES/$language.UTF-8" 2>>"$WORK/localedef.log" ||
    fail_x "cannot make the locale $language.UTF-8: $(tail -n 3 "$WORK/localedef.log")"
done

# setup_pages LOCALE NAME TITLE FOLDER ARGS...: vel-setup.exe in a system of
# that language, page by page as a player sees them (NAME-PAGE.png each), its
# window titled TITLE; the mode page shows the choice the command line made.
setup_pages() {
  local locale=$1 name=$2 title=$3 folder=$4
  shift 4
  (cd "$WORK" && LOCPATH=$LOCALES LC_ALL=$locale LANG=$locale exec wine "$SETUP" "$@") >"$WORK/setup.log" 2>&1 &
  GAME_PID=$!
  WINDOW=$(find_window "^$title\$" 60)
  [ -n "$WINDOW" ] || fail_x "vel-setup.exe ($locale) shows no window titled \"$title\": $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
  for page in welcome licence mode folder; do
    sleep 1
    shot "$name-$page"
    keep "$name-$page"
    press Return
  done
  local finished=""
  for _ in $(seq 60); do
    sleep 0.5
    if [ -e "$folder/uninstall.exe" ]; then
      finished=yes
      break
    fi
  done
  [ -n "$finished" ] || fail_x "the installer ($locale) did not install into $folder within 30 s"
  sleep 1.5
  shot "$name-finish"
  keep "$name-finish"
  press Return
  for _ in $(seq 50); do
    running || break
    sleep 0.2
  done
  running && fail_x "the installer's finish page did not close"
  wait "$GAME_PID"
  GAME_PID=""
}

# uninstall_pages LOCALE NAME TITLE FOLDER: the uninstaller started as the
# uninstall entry's own command (a double-click in the list of installed
# programs), in a system of that language, through its pages.
uninstall_pages() {
  local locale=$1 name=$2 title=$3 folder=$4 entry=$5 command program
  command=$(reg_value "$entry" UninstallString)
  program=$(sed -n 's/^"\(.*\)"$/\1/p' <<<"$command")
  [ -n "$program" ] || fail_x "the uninstall entry's command is not one quoted program: \"$command\""
  (cd "$WORK" && LOCPATH=$LOCALES LC_ALL=$locale LANG=$locale exec wine "$program") >"$WORK/setup.log" 2>&1
  # It goes on from a copy of itself, no child of ours.
  GAME_PID=""
  # Its title ends in the space of an empty page caption.
  WINDOW=$(find_window "^$title *\$" 60)
  [ -n "$WINDOW" ] || fail_x "the uninstaller ($locale) shows no window titled \"$title\""
  sleep 1
  shot "$name-confirm"
  keep "$name-confirm"
  press Return
  # Its window stays up until Close, so not wait_gone: wineserver -w would
  # wait for that.
  for _ in $(seq 100); do
    [ -e "$folder/uninstall.exe" ] || break
    sleep 0.2
  done
  sleep 1
  shot "$name-done"
  keep "$name-done"
  press Return
  wait_window_gone "$WINDOW" 10 || fail_x "the uninstaller's last page did not close"
  wineserver -w
}

# installed_whole MENU KEY FOLDER SILENT-LINK CLASSES: what an installation
# for that mode leaves: the program, both links (the one without sound named
# in the installer's language), the uninstall entry and demo files opening
# with the game.
installed_whole() {
  local menu=$1 entry=$2 folder=$3 silent=$4 classes=$5
  [ -s "$folder/vel.exe" ] || fail_x "nothing installed in $folder"
  [ -s "$menu/Vel.lnk" ] && [ -s "$menu/$silent.lnk" ] || fail_x "no Start-menu entries \"Vel\" and \"$silent\": $(ls "$menu")"
  [ "$(ls "$menu" | grep -c '^Vel')" = 2 ] || fail_x "links beside the two: $(ls "$menu")"
  [ "$(reg_value "$entry" DisplayName)" = Vel ] || fail_x "no uninstall entry $entry"
  [ "$(reg_default "$classes\\.demo")" = Vel.Demo ] || fail_x "$classes\\.demo does not open with Vel"
  LC_ALL=C grep -q 'vel\.exe" --demo "%1"$' <<<"$(reg_default "$classes\\Vel.Demo\\shell\\open\\command")" ||
    fail_x "no command opens demos with vel.exe: $(reg_default "$classes\\Vel.Demo\\shell\\open\\command")"
}
# removed_whole MENU KEY FOLDER CLASSES: nothing of the installation is left.
removed_whole() {
  local menu=$1 entry=$2 folder=$3 classes=$4
  [ -e "$folder" ] && fail_x "the uninstaller left $(cd "$folder" && find . | tr '\n' ' ')"
  ls "$menu" 2>/dev/null | grep -q '^Vel' && fail_x "the uninstaller left the Start-menu entries: $(ls "$menu")"
  wine reg query "$entry" >/dev/null 2>&1 && fail_x "the uninstaller left the uninstall entry $entry"
  wine reg query "$classes\\Vel.Demo" >/dev/null 2>&1 && fail_x "the uninstaller left the demo files' type"
  wine reg query "$classes\\.demo" >/dev/null 2>&1 && fail_x "the uninstaller left .demo in $classes"
  return 0
}

# In German, for all users, page by page; uninstalled by the entry's own
# command (no /AllUsers), page by page.
setup_pages de_DE.UTF-8 setup-de "Installation von Vel" "$ALL_USERS" /AllUsers
installed_whole "$PUBLIC_MENU" "$machine_key" "$ALL_USERS" "Vel (ohne Ton)" 'HKLM\Software\Classes'
[ "$(reg_default 'HKLM\Software\Classes\Vel.Demo')" = Vel-Aufzeichnung ] ||
  fail_x "the demo files' type is not named Vel-Aufzeichnung"
uninstall_pages de_DE.UTF-8 uninstall-de "Deinstallation von Vel" "$ALL_USERS" "$machine_key"
removed_whole "$PUBLIC_MENU" "$machine_key" "$ALL_USERS" 'HKLM\Software\Classes'
echo "installer: in German for all users through its pages; the entry's own uninstaller removed it whole"

# In English, for the current user, page by page.
setup_pages en_US.UTF-8 setup-en "Vel Setup" "$INSTALLED" /CurrentUser
installed_whole "$MENU" "$key" "$INSTALLED" "Vel (without sound)" 'HKCU\Software\Classes'
[ "$(reg_default 'HKCU\Software\Classes\Vel.Demo')" = "Vel demo" ] ||
  fail_x "the demo files' type is not named \"Vel demo\" in English"
uninstall_pages en_US.UTF-8 uninstall-en "Vel Uninstall" "$INSTALLED" "$key"
removed_whole "$MENU" "$key" "$INSTALLED" 'HKCU\Software\Classes'
echo "installer: in English for the current user through its pages; uninstalled whole"

# For all users, silently; uninstall.exe /S alone (no /AllUsers) knows the
# mode and removes it whole.
(cd "$WORK" && LC_ALL=en_US.UTF-8 wine "$SETUP" /AllUsers /S) >"$WORK/setup.log" 2>&1 ||
  fail_x "vel-setup.exe /AllUsers /S failed"
installed_whole "$PUBLIC_MENU" "$machine_key" "$ALL_USERS" "Vel (without sound)" 'HKLM\Software\Classes'
# A demo opened as a double-click opens it (ShellExecute, through the
# registered type): the game watches it, and its verdict is the exit status.
# Tried on the machine's type: Wine's ShellExecute reads only the machine's
# classes, not the user's (Windows reads both).
(cd "$WORK" && exec wine start /wait "$(winepath -w "$LINUX_DEMO")") >"$WORK/game.log" 2>&1 &
GAME_PID=$!
WINDOW=$(find_window '^Vel$' 60)
[ -n "$WINDOW" ] || fail_x "opening a demo file started no game"
press Tab
# The verdict stays up until a key; keys before it do nothing but Tab and
# Escape.
for _ in $(seq 300); do
  running || break
  sleep 1
  shot demo-opened
  press space
done
running && fail_x "the game watching an opened demo did not end"
wait "$GAME_PID"
status=$?
GAME_PID=""
[ "$status" = 0 ] || fail_x "the demo opened by a double-click did not run true (status $status)"
echo "installer: a demo file opened with the game, through the registered type"
uninstall=$(reg_value "$machine_key" QuietUninstallString)
grep -q 'uninstall\.exe" /S$' <<<"$uninstall" || fail_x "no quiet uninstall: \"$uninstall\""
(cd "$WORK" && wine "$ALL_USERS/uninstall.exe" /S) >"$WORK/setup.log" 2>&1 ||
  fail_x "uninstall.exe /S of the all-users installation failed"
wait_gone "$ALL_USERS"
removed_whole "$PUBLIC_MENU" "$machine_key" "$ALL_USERS" 'HKLM\Software\Classes'
echo "installer: for all users silently; uninstall.exe /S removed it whole"

# Silently, for the current user.
(cd "$WORK" && wine "$SETUP" /S) >"$WORK/setup.log" 2>&1 || fail_x "vel-setup.exe /S failed"
for file in vel.exe uninstall.exe README.txt LICENSE.txt data/vel/Graphics/Titelbild.bmp \
  data/vel/Sounds/Juhu.wav; do
  [ -s "$INSTALLED/$file" ] || fail_x "no $file in the installed folder"
done
[ -e "$INSTALLED/data/vel/vel-icon.bmp" ] && fail_x "the installer put the window icon beside the pictures"
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
for want in "DisplayName.*Vel$" "DisplayVersion.*$version$" "Publisher.*$holder$" \
  'DisplayIcon.*vel\.exe' 'UninstallString.*uninstall\.exe' 'EstimatedSize.*0x[1-9a-f]'; do
  LC_ALL=C grep -q "$want" <<<"$entry" || fail_x "the uninstall entry lacks $want: $entry"
done
[ "$(cd "$INSTALLED" && du -sk . | cut -f1)" -gt 1000 ] || fail_x "the installed game is too small"

# The Start-menu entry without sound starts the installed game.
(cd "$WORK" && wine start "C:\\users\\Jürgen\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Vel (without sound).lnk") \
  >"$WORK/game.log" 2>&1
GAME_PID=""
WINDOW=$(find_window '^Vel$' 60)
[ -n "$WINDOW" ] || fail_x "the Start-menu entry opened no window"
title_shows menu-title "$WORK/defaults.bmp"
quit_game
# Its window goes first; the settings are written as the program ends.
for _ in $(seq 50); do
  [ -s "$USER_SAVES/settings.txt" ] && break
  sleep 0.2
done
[ -s "$USER_SAVES/settings.txt" ] || fail_x "the installed game keeps no settings in %APPDATA%\\vel"
[ -e "$INSTALLED/settings.txt" ] && fail_x "the installed game wrote beside itself"
echo "installer: installed for the current user, Start menu, uninstall entry, game from the menu"

# Silently uninstalled: the program goes, the player's folder stays. The
# uninstaller runs on from a copy of itself, so its folder goes a moment
# after it returns.
(cd "$WORK" && wine "$INSTALLED/uninstall.exe" /S) >"$WORK/setup.log" 2>&1 ||
  fail_x "uninstall.exe /S failed"
wait_gone "$INSTALLED"
removed_whole "$MENU" "$key" "$INSTALLED" 'HKCU\Software\Classes'
[ -s "$USER_SAVES/settings.txt" ] || fail_x "the uninstaller removed the player's folder"
echo "uninstaller: the program is gone, %APPDATA%\\vel stays"
exit 0
