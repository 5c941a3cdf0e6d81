#!/usr/bin/env bash
# Runs one libFuzzer target for the suite.
#
#   run.sh fuzz TARGET SEEDS WORK RUNS   fuzz from the committed seeds for RUNS inputs
#   run.sh crashes TARGET CRASHES        replay every committed crash reproducer once
#
# New inputs and any crash go under WORK (in the build folder), never into
# the committed seeds.
set -euo pipefail
mode=$1
target=$2
case "$mode" in
  fuzz)
    runs=$5
    # Absolute paths: the save-file target works in a folder of its own.
    seeds=$(realpath "$3")
    mkdir -p "$4"
    work=$(realpath "$4")
    rm -rf "$work/corpus"
    mkdir -p "$work/corpus" "$work/artifacts"
    exec "$target" -runs="$runs" -seed=1 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
    ;;
  crashes)
    crashes=$(realpath "$3")
    inputs=()
    for f in "$crashes"/*; do
      [[ -f "$f" && "$(basename "$f")" != README* ]] && inputs+=("$(realpath "$f")")
    done
    if [[ ${#inputs[@]} -eq 0 ]]; then
      echo "no crash reproducers in $crashes"
      exit 0
    fi
    exec "$target" "${inputs[@]}"
    ;;
  *)
    echo "usage: $0 fuzz TARGET SEEDS WORK RUNS | crashes TARGET CRASHES" >&2
    exit 2
    ;;
esac
