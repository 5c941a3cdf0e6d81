#!/usr/bin/env bash
# The game as a player gets it: the .deb is built and checked (lintian, the
# desktop entry, the AppStream data), unpacked into a scratch root, and the
# unpacked program is started under Xvfb from an unrelated folder with a
# scratch home. Its window must show the picture; after Escape the settings
# must be in the scratch home's data folder and every shipped file as it
# was, also when started inside its own data folder or another folder holding
# Graphics/ and Sounds/, and with an empty or relative XDG_DATA_HOME. A
# .demo file has the MIME type the package installs, xdg-mime names the
# desktop entry to open it, and opened (gio open, as a file manager does) the
# game plays it true. A tree missing a sound names the file and folder. Then a save into a read-only
# folder must be reported, keeping the old files whole.
#
# Usage: installed_package_test.sh BUILD_DIR
set -u

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
  echo "usage: $0 BUILD_DIR (a configured and built tree)" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)

for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli Xvfb \
  matchbox-window-manager xdotool xprop import convert update-mime-database \
  update-desktop-database xdg-mime gio; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (scripts/setup)" >&2; exit 1; }
done

MOUNTED=""
# shellcheck source=../support/window_test.sh
. "$SOURCE/tests/support/window_test.sh"
begin_window_test package
# shellcheck disable=SC2317  # called at the exit
more_cleanup() {
  [ -n "$MOUNTED" ] && umount "$MOUNTED" 2>/dev/null
  chmod -R u+w "$WORK" 2>/dev/null
}

echo "-- building the package"
(cd "$WORK" && cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg") >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack could not build the package"; }
DEB=$(ls "$WORK"/pkg/vel_*.deb 2>/dev/null | head -n 1)
[ -n "$DEB" ] || fail "no .deb in $WORK/pkg"
dpkg-deb -f "$DEB" Depends | grep -q 'libsdl2-2.0-0' ||
  fail "the package's dependencies were not computed: $(dpkg-deb -f "$DEB" Depends)"

echo "-- lintian"
# Errors fail; warnings are listed.
lintian --fail-on error --tag-display-limit 0 "$DEB" >"$WORK/lintian.log" 2>&1 ||
  { cat "$WORK/lintian.log" >&2; fail "lintian found errors"; }
grep -v 'running with root privileges' "$WORK/lintian.log" || true

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT" || fail "cannot unpack $DEB"
DESKTOP=$(ls "$ROOT"/usr/share/applications/*.desktop 2>/dev/null | head -n 1)
METAINFO=$(ls "$ROOT"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)
[ -n "$DESKTOP" ] && [ -n "$METAINFO" ] || fail "desktop entry or AppStream data missing"
desktop-file-validate "$DESKTOP" || fail "the desktop entry is not valid"
appstreamcli validate --pedantic --no-net "$METAINFO" >"$WORK/appstream.log" 2>&1 ||
  { cat "$WORK/appstream.log" >&2; fail "the AppStream data is not valid"; }
for f in usr/games/vel usr/share/vel/Graphics/Titelbild.bmp usr/share/vel/Sounds/Bells.wav \
  usr/share/icons/hicolor/scalable/apps/vel.svg usr/share/icons/hicolor/48x48/apps/vel.png \
  usr/share/icons/hicolor/256x256/apps/vel.png usr/share/man/man6/vel.6.gz \
  usr/share/doc/vel/copyright usr/share/doc/vel/changelog.gz; do
  [ -e "$ROOT/$f" ] || fail "the package lacks /$f"
done

# The package's version is the project's, as the program and its manual say.
VERSION=$(sed -n 's/^project(Vel VERSION \([0-9][0-9.]*\) .*/\1/p' "$SOURCE/CMakeLists.txt")
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] ||
  fail "the package's version $(dpkg-deb -f "$DEB" Version) is not the project's $VERSION"
[ "$("$ROOT/usr/games/vel" --version)" = "vel $VERSION" ] || fail "vel --version does not say $VERSION"
zcat "$ROOT/usr/share/man/man6/vel.6.gz" | head -n 1 | grep -qF "\"Vel $VERSION\"" ||
  fail "the manual page does not name version $VERSION"
grep -qF "<release version=\"$VERSION\"" "$METAINFO" || fail "no AppStream release $VERSION"
# The manual lists every option the help does, every exit status the game
# ends with, and every file it keeps in the save folder.
zcat "$ROOT/usr/share/man/man6/vel.6.gz" >"$WORK/vel.6"
for option in $("$ROOT/usr/games/vel" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$WORK/vel.6" ||
    fail "the manual page does not list $option"
done
for status in 0 1 2 4 5; do
  grep -qx "\.B $status" "$WORK/vel.6" || fail "the manual page does not list exit status $status"
done
for file in HighscoreNames.sav settings.txt 'last\-session.demo' vel.lock; do
  grep -qF -- "$file" "$WORK/vel.6" || fail "the manual page does not name $file"
done
# Every level holds the same ten eggs; no description may promise more.
for text in "$METAINFO" <(dpkg-deb -f "$DEB" Description); do
  grep -q 'ten eggs' "$text" || fail "a package description does not say a level holds ten eggs"
  if grep -q 'more eggs' "$text"; then fail "a package description promises more eggs per level"; fi
done
for shot in $(sed -n 's|.*<image[^>]*>[^<]*/\(docs/screenshots/[^<]*\)</image>.*|\1|p' "$METAINFO"); do
  [ -f "$SOURCE/$shot" ] || fail "the AppStream screenshot $shot is not in the sources"
done
grep -q '<screenshot type="default">' "$METAINFO" || fail "no AppStream screenshots"

# The command the desktop menu runs, found in the unpacked tree.
# A file opened with the game (%f) comes as its one argument.
EXEC=$(sed -n 's/^Exec=//p' "$DESKTOP")
[ "$EXEC" = "vel %f" ] || fail "unexpected Exec line: $EXEC"
GAME="$ROOT/usr/games/${EXEC%% *}"

(cd "$ROOT" && find . -type f -exec md5sum {} + | sort) >"$WORK/shipped.md5"

start_xvfb 81 89 1280x1024 "$WORK/xvfb.log" || fail "no free X display among :81 to :89"
start_matchbox

# Starts the unpacked game in folder $1 with the scratch home, plus any
# further arguments (environment first: VAR=value ..., then the game's
# options); checks that its window shows a picture and that Escape ends it
# with status 0.
play_once() {
  local dir=$1
  shift
  local envs=() opts=()
  while [ $# -gt 0 ] && [[ "$1" == *=* ]]; do envs+=("$1"); shift; done
  opts=("$@")
  (cd "$dir" && unset XDG_DATA_HOME && exec env HOME="$WORK/home" SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=dummy "${envs[@]}" "$GAME" "${opts[@]}") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!

  local seen=""
  # An installed game on a loaded machine may take longer to show up.
  find_game_window 30
  WINDOW_CLASS=$(xprop -id "$WINDOW" WM_CLASS 2>/dev/null)

  for _ in $(seq 100); do
    import -window root "$WORK/shot.png" 2>/dev/null || fail "cannot take a screenshot"
    if [ "$(convert "$WORK/shot.png" -colorspace Gray -format '%[max]' info:)" != 0 ]; then
      seen=yes
      break
    fi
    sleep 0.2
  done
  [ -n "$seen" ] || fail "the window stayed black: the pictures were not found"

  escape_ends_game "from $dir"
}

echo "-- starting the unpacked game"
mkdir -p "$WORK/home" "$WORK/elsewhere"
WINDOW_CLASS=""
play_once "$WORK/elsewhere" --window
# Docks match a window to its launcher by the window's class.
WM_CLASS_WANTED=$(sed -n 's/^StartupWMClass=//p' "$DESKTOP")
[ -n "$WM_CLASS_WANTED" ] || fail "the desktop entry has no StartupWMClass"
echo "$WINDOW_CLASS" | grep -qF "\"$WM_CLASS_WANTED\"" ||
  fail "StartupWMClass=$WM_CLASS_WANTED does not match the window's class: $WINDOW_CLASS"

SETTINGS="$WORK/home/.local/share/vel/settings.txt"
[ -f "$SETTINGS" ] || fail "no settings in the scratch home's data folder"
# --window held for this run only: the remembered choice is still full screen.
grep -qx 'fullscreen = yes' "$SETTINGS" || fail "unexpected settings: $(cat "$SETTINGS")"
[ -z "$(ls -A "$WORK/elsewhere")" ] || fail "the game left files in its working directory"

echo "-- started in its own data folder, in a folder holding Graphics/ and Sounds/"
# Neither is taken over: the saves stay in the player's folder, and with
# --no-sound the empty Sounds/ of the other folder is not even looked at.
rm -rf "$WORK/home/.local"
play_once "$ROOT/usr/share/vel" --window
[ -f "$SETTINGS" ] || fail "started in the data folder, the settings went elsewhere"
mkdir -p "$WORK/x/Graphics" "$WORK/x/Sounds"
play_once "$WORK/x" --window --no-sound
[ -z "$(find "$WORK/x" -type f)" ] || fail "the game wrote into a folder holding Graphics/ and Sounds/"

echo "-- a relative or empty XDG_DATA_HOME is ignored"
for value in rel/data ""; do
  rm -rf "$WORK/home/.local"
  play_once "$WORK/elsewhere" XDG_DATA_HOME="$value" --window
  [ -f "$SETTINGS" ] || fail "with XDG_DATA_HOME='$value' the settings are not in ~/.local/share/vel"
  [ -z "$(ls -A "$WORK/elsewhere")" ] || fail "with XDG_DATA_HOME='$value' files appeared in the working directory"
done

echo "-- the settings file: the README's example, and a damaged one"
# The README's example as it stands, comments after the values included, is
# read as the player's (nothing changed: it stays as written); a damaged file
# is written anew when the game ends.
sed -n '/a small text file you may edit:/,/^[^ ]/p' "$SOURCE/README.md" | sed -n 's/^    //p' >"$WORK/readme-settings.txt"
grep -q '# yes or no' "$WORK/readme-settings.txt" || fail "the README's settings example was not found"
cp "$WORK/readme-settings.txt" "$SETTINGS"
play_once "$WORK/elsewhere"
cmp -s "$WORK/readme-settings.txt" "$SETTINGS" || fail "the README's example was rewritten: $(cat "$SETTINGS")"
printf 'fullscreen = maybe\nscale = 2\n' >"$SETTINGS"
play_once "$WORK/elsewhere"
printf '# Vel settings\nfullscreen = yes\nscale = auto\nsound = on\n' | cmp -s - "$SETTINGS" ||
  fail "a damaged settings file was not written anew: $(cat "$SETTINGS")"

(cd "$ROOT" && find . -type f -exec md5sum {} + | sort) >"$WORK/after.md5"
cmp -s "$WORK/shipped.md5" "$WORK/after.md5" || fail "shipped files changed or were added"
echo "window shown, settings in the player's folder, shipped files untouched"

echo "-- a demo file opens with the game"
# What a file manager does with a double-click: the file's type from the
# MIME database, the desktop entry that opens that type, and the entry's
# command with the file. The databases are written in the unpacked tree as
# the system's triggers write them on installing.
[ -f "$ROOT/usr/share/mime/packages/org.velgame.vel.xml" ] || fail "the package installs no MIME type for demos"
grep -qx 'MimeType=application/x-vel-demo;' "$DESKTOP" || fail "the desktop entry opens no demos"
update-mime-database "$ROOT/usr/share/mime" >"$WORK/mime.log" 2>&1 || fail "update-mime-database failed"
update-desktop-database "$ROOT/usr/share/applications" >>"$WORK/mime.log" 2>&1 ||
  fail "update-desktop-database failed"
OPENED="$WORK/opened"
mkdir -p "$OPENED"
DEMO="$OPENED/Spiel von Jürgen.demo"
cp "$SOURCE/tests/fixtures/demo/desktop.demo" "$DEMO"
# No desktop's own tools: the freedesktop rules alone, in the scratch home.
desktop_env=(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID
  -u KDE_FULL_SESSION -u XDG_DATA_HOME HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
  XDG_CONFIG_DIRS="$WORK/none" XDG_DATA_DIRS="$ROOT/usr/share" PATH="$ROOT/usr/games:$PATH"
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy)
type=$("${desktop_env[@]}" gio info -a standard::content-type "$DEMO" 2>&1 |
  sed -n 's/^ *standard::content-type: //p')
[ "$type" = application/x-vel-demo ] || fail "a .demo file's type is \"$type\", not application/x-vel-demo"
default=$("${desktop_env[@]}" xdg-mime query default application/x-vel-demo 2>&1)
[ "$default" = "$(basename "$DESKTOP")" ] ||
  fail "xdg-mime names \"$default\" to open demos, not $(basename "$DESKTOP")"
# Opened as a double-click opens it: the game watches the demo, says it ran
# true, and leaves the verdict up until a key.
(cd "$OPENED" && exec "${desktop_env[@]}" gio open "$DEMO") >"$WORK/game.log" 2>&1 ||
  fail "gio open failed"
GAME_PID=""
for _ in $(seq 300); do
  WINDOW=$(xdotool search --onlyvisible --name '^Vel$' 2>/dev/null | head -n 1)
  [ -n "$WINDOW" ] && break
  sleep 0.1
done
[ -n "$WINDOW" ] || fail "gio open of a demo opened no window of the game"
GAME_PID=$(xdotool getwindowpid "$WINDOW" 2>/dev/null)
[ -n "$GAME_PID" ] || fail "the game's window names no process"
tr '\0' ' ' <"/proc/$GAME_PID/cmdline" | grep -qF "$DEMO" ||
  fail "the game was not given the demo: $(tr '\0' ' ' <"/proc/$GAME_PID/cmdline")"
xdotool windowfocus "$WINDOW" 2>/dev/null
xdotool key Tab
for _ in $(seq 600); do
  grep -q "ran true" "$WORK/game.log" && break
  game_running || break
  sleep 0.2
done
grep -qF "Spiel von Jürgen.demo: the demo ran true" "$WORK/game.log" ||
  fail "the demo opened with the game did not run true"
import -window root "$WORK/opened.png" 2>/dev/null
xdotool windowfocus "$WINDOW" 2>/dev/null
xdotool key space
for _ in $(seq 100); do
  game_running || break
  sleep 0.1
done
game_running && fail "the game watching a demo did not end after its verdict and a key"
GAME_PID=""
echo "a .demo file is application/x-vel-demo, opens with $(basename "$DESKTOP"), and plays"

echo "-- a failed load names the folder it tried"
# A copy of the tree without one sound file: the error names the file and
# the folder, on standard error, and the exit status is 1.
cp -a "$ROOT" "$WORK/broken"
rm "$WORK/broken/usr/share/vel/Sounds/Juhu.wav"
(cd "$WORK/elsewhere" && HOME="$WORK/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$WORK/broken/usr/games/vel" --window) >"$WORK/broken.log" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "a missing sound file gave exit status $status"
grep -q "cannot load Sounds/Juhu.wav from $WORK/broken/usr/share/vel" "$WORK/broken.log" ||
  { cat "$WORK/broken.log" >&2; fail "the error does not name the file and folder"; }

echo "-- a save into a read-only folder"
# The replay tool runs the program headless in a folder holding the data and
# the saves; the long bot script enters a name at frame 9217.
SAVES="$WORK/saves"
mkdir -p "$SAVES"
cp -r "$ROOT/usr/share/vel/Graphics" "$ROOT/usr/share/vel/Sounds" "$SAVES/"
cp "$SOURCE/tests/fixtures/long_run/Level.sav" "$SAVES/"
printf 'OLDNAMES' >"$SAVES/HighscoreNames.sav"
printf 'OLDSCORE' >"$SAVES/Highscore.sav"
(cd "$SAVES" && md5sum ./*.sav) >"$WORK/saves.md5"
# Permissions do not stop root: as root the folder is mounted read-only, or,
# where mounting is not allowed, the replay runs as an unprivileged user.
as_user=()
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$SAVES"
elif mount --bind -o ro "$SAVES" "$SAVES" 2>/dev/null; then
  MOUNTED=$SAVES
else
  chmod 755 "$WORK"
  chmod -R a+rX "$SAVES"
  chmod a-w "$SAVES"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
"${as_user[@]}" touch "$SAVES/probe" 2>/dev/null && fail "the folder is not read-only"
"${as_user[@]}" "$BUILD/vel-replay" --dir "$SAVES" --frames 9230 \
  "$SOURCE/tests/fixtures/long_run/script.txt" >/dev/null 2>"$WORK/replay.log"
status=$?
[ "$status" -eq 0 ] || { cat "$WORK/replay.log" >&2; fail "the replay ended with $status"; }
grep -q 'Vel-Fehlermeldung: Fehler beim Speichern der Highscores' "$WORK/replay.log" ||
  { cat "$WORK/replay.log" >&2; fail "no message about the failed save"; }
grep -q 'cannot write the highscores in' "$WORK/replay.log" ||
  fail "no line about the failed save on standard error"
(cd "$SAVES" && md5sum -c --quiet "$WORK/saves.md5") || fail "the old save files changed"
echo "PASS: package valid, installed game runs from anywhere, failed save reported"
