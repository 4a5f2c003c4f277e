#!/usr/bin/env bash
# What a batch would take on more cores than this machine has. Each song is
# converted alone, once by `tonvale convert` and once by FluidSynth's shell
# line (piped into lame for MP3), and its CPU time (user + system, its
# encoder included) is taken as the time it would hold one core. The batch
# is then laid out on N simulated cores as each side lays it out:
# `tonvale convert --jobs N` takes the longest song first, `xargs -P N`
# takes the songs in the order given; each song goes to the core free first.
#
#   bench/simulated_cores.sh [--cores N] [--font FONT] [--format wav|mp3] SONG_FOLDER
#
# Our figure is an upper bound: when fewer songs than cores remain, the real
# command renders the last ones in segments on the idle cores, which the
# layout leaves out, and a song converted alone already pays for the
# segments it was cut into. Memory and disk are taken to keep up.
# Needs /usr/bin/time (package time), fluidsynth and, for MP3, lame.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/peer_common.sh

cores=8
font=""
format=wav
songs=""
while (($#)); do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --font) font=$2; shift 2 ;;
    --format) format=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) songs=$1; shift ;;
  esac
done
[ -n "$songs" ] || { echo "usage: $0 [--cores N] [--font FONT] [--format wav|mp3] SONG_FOLDER" >&2; exit 2; }
[ -n "$font" ] || font=$(default_font)
program=build/program
work=$(mktemp -d "${TMPDIR:-/tmp}/simulated-cores-XXXXXX")
trap 'rm -rf "$work"' EXIT
list_midi_files "$songs"
write_peer_script "$work/fluid_one" "$format" "$font"

# CPU seconds of one command, its children included.
cpu_of() {
  /usr/bin/time -f '%U %S' -o "$work/t" "$@" >/dev/null 2>&1
  awk '{ printf "%.2f\n", $1 + $2 }' "$work/t"
}

: >"$work/ours" && : >"$work/theirs"
for song in "${files[@]}"; do
  ours=$(cpu_of "$program/tonvale" convert --quiet --overwrite --format "$format" --soundfont "$font" --out "$work" "$song")
  theirs=$(cpu_of "$work/fluid_one" "$song" "$work")
  echo "$ours" >>"$work/ours"
  echo "$theirs" >>"$work/theirs"
  printf '%-40s ours %8.2f s   fluidsynth %8.2f s\n' "$(basename "$song")" "$ours" "$theirs"
done

# Each song, in the order given, to the core that is free first; the batch
# ends when the last core does.
layout() {
  awk -v n="$cores" '{ best = 1; for (c = 2; c <= n; ++c) if (load[c] < load[best]) best = c; load[best] += $1 }
    END { m = 0; for (c = 1; c <= n; ++c) if (load[c] > m) m = load[c]; printf "%.2f\n", m }'
}
ours=$(sort -rn "$work/ours" | layout)
theirs=$(layout <"$work/theirs")
echo "simulated on $cores cores, $format: tonvale convert --jobs $cores ${ours} s (longest first), xargs -P $cores ${theirs} s (in order)"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio, ours / xargs: %.2f\n", a / b }'
