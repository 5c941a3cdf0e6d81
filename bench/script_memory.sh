#!/usr/bin/env bash
# The memory that reading a script or demo takes, by the largest kinds of
# file vel-replay accepts (64 MB at most): one line of 60 MB, a save line of
# 50 MB of base64, 64 MB of comments, and 64 MB of the shortest key lines.
# Each is read and parsed by vel-script-memory under /usr/bin/time -v; the
# peak resident memory is given beside the file's size.
#
#   bench/script_memory.sh build/bench/vel-script-memory
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mb=$((1024 * 1024))
head -c $((60 * mb)) /dev/zero | tr '\0' 'a' | sed 's/^/1 down /' >"$work/one-line.txt"
{
  printf 'demo 2\nsave HighscoreNames.sav '
  head -c $((50 * mb)) /dev/zero | tr '\0' 'A'
  printf '\n'
} >"$work/base64-save.demo"
# (yes is read through a substitution: it ends by SIGPIPE, which pipefail
# would take for a failure.)
comment='# a comment line of the usual length, as a long script might hold'
head -c $((64 * mb - 1)) < <(yes "$comment") >"$work/comments.txt"
head -c $((64 * mb - 1)) < <(yes '1 up a') >"$work/shortest-keys.txt"

printf '%-20s %10s %10s %6s\n' file 'size MB' 'peak MB' ratio
for file in one-line.txt base64-save.demo comments.txt shortest-keys.txt; do
  size=$(stat -c %s "$work/$file")
  peak_kb=$(/usr/bin/time -v "$tool" "$work/$file" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
  awk -v f="$file" -v s="$size" -v p="$peak_kb" \
    'BEGIN { printf "%-20s %10.1f %10.1f %6.2f\n", f, s / 1048576, p / 1024, p * 1024 / s }'
done
