#!/usr/bin/env bash
# One version everywhere: the CMake project's version must come back from
# every built file that names it (the program's --version, the manual page,
# the AppStream release, the package's version).
#
# Usage: version_test.sh SOURCE_DIR BUILD_DIR
set -u

if [ $# -ne 2 ] || [ ! -f "$1/CMakeLists.txt" ] || [ ! -f "$2/CPackConfig.cmake" ]; then
  echo "usage: $0 SOURCE_DIR BUILD_DIR (a configured and built tree)" >&2
  exit 2
fi
SOURCE=$1
BUILD=$2

want=$(sed -n 's/^project(Vel VERSION \([0-9][0-9.]*\) .*/\1/p' "$SOURCE/CMakeLists.txt")
[ -n "$want" ] || { echo "FAIL: no version in the project() line of CMakeLists.txt" >&2; exit 1; }

failed=0
check() {
  if [ "$2" != "$want" ]; then
    echo "FAIL: $1 says '$2', the project $want" >&2
    failed=1
  fi
}

check "vel --version" "$("$BUILD/game/vel" --version | sed -n 's/^vel //p')"
check "the manual page" "$(sed -n 's/^\.TH VEL 6 "[^"]*" "Vel \([^"]*\)".*/\1/p' "$BUILD/packaging/vel.6")"
check "the AppStream release" \
  "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$BUILD/packaging/org.velgame.vel.metainfo.xml")"
check "the package" "$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\([^"]*\)")/\1/p' "$BUILD/CPackConfig.cmake")"

[ "$failed" -eq 0 ] || exit 1
echo "PASS: version $want in the program, the manual page, the AppStream data and the package"
