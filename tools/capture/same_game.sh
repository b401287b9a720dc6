#!/usr/bin/env bash
# Captures what the game does, so that a clean-up can show it changed nothing:
# the scene dumps of every level at frames 1, 37, 200 and 601, every recorded
# script's outcome line and end dump, and the title's dump, each as a SHA-256
# in one list. Two lists from two builds compare with diff.
#
#   tools/capture/same_game.sh build/perch /tmp/before.txt
#   tools/capture/same_game.sh build/perch /tmp/after.txt && diff /tmp/before.txt /tmp/after.txt
#
# PERCH_CAPTURE_KEEP=DIR keeps the dumps themselves in DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
perch="${1:?usage: same_game.sh PERCH_BINARY OUT_LIST}"
out="${2:?usage: same_game.sh PERCH_BINARY OUT_LIST}"
keep="${PERCH_CAPTURE_KEEP:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
levels=$(ls "$root"/levels/scripts/level*.txt | sed 's/.*level\([0-9]*\)\.txt/\1/' | sort -n)
jobs="${PERCH_JOBS:-4}"

one() {  # one() KIND LEVEL [FRAMES]
  local kind=$1 n=$2 f=${3:-}
  case $kind in
    dump)   "$perch" --headless --data-dir "$work/d_${n}_$f" --level "$n" --frames "$f" \
              --dump-scene "$work/level${n}_f$f.json" >/dev/null 2>&1 ;;
    replay) "$perch" --headless --level "$n" --replay "$root/levels/scripts/level$n.txt" --frames 4000 \
              --dump-scene "$work/replay$n.json" >"$work/replay$n.out" 2>/dev/null ;;
  esac
}
export -f one
export perch work root
{
  for n in $levels; do
    for f in 1 37 200 601; do echo "dump $n $f"; done
    echo "replay $n"
  done
} | xargs -P "$jobs" -L 1 bash -c 'one "$@"' _
"$perch" --headless --data-dir "$work/d_menu" --frames 120 --dump-scene "$work/menu_f120.json" >/dev/null 2>&1
(cd "$work" && sha256sum -- *.json *.out | sort -k2 -V) >"$out"
if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/*.json "$work"/*.out "$keep"/; fi
echo "$(wc -l <"$out") files captured into $out"
