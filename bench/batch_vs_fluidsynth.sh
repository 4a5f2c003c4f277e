#!/usr/bin/env bash
# A batch of songs converted by `tonvale convert --jobs N` against the shell
# lines people use with FluidSynth's own renderer on the same songs and
# soundfont: `xargs -P N fluidsynth -F` (and, for MP3, each piped into lame),
# and a plain loop of `fluidsynth -F`. FluidSynth runs with its default
# command line otherwise (so its default 64-frame period).
#
#   bench/batch_vs_fluidsynth.sh [--jobs N] [--font FONT] [--format wav|mp3] [--runs R] [SONG_FOLDER]
#
# Without a folder, six generated General MIDI songs of 2 to 29 minutes
# (70 in all). Prints wall time and peak memory of each, median of R runs
# (default 3), and our ratios to the xargs line. Peak memory: the largest
# process for the command line (one process), and the largest FluidSynth
# process times N for xargs, N of them being resident at once.
# Needs /usr/bin/time (package time), fluidsynth and, for MP3, lame.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/peer_common.sh

jobs=$(nproc)
font=""
format=wav
runs=3
songs=""
while (($#)); do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --font) font=$2; shift 2 ;;
    --format) format=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) songs=$1; shift ;;
  esac
done
[ -n "$font" ] || font=$(default_font)
program=build/program
work=$(mktemp -d "${TMPDIR:-/tmp}/batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ -z "$songs" ]; then
  songs=$work/songs
  mkdir -p "$songs"
  minutes=(29 14 12 8 5 2)
  for i in "${!minutes[@]}"; do
    "$program/make_song" "$songs/song$i.mid" --minutes "${minutes[$i]}" >/dev/null
  done
fi
list_midi_files "$songs"
echo "songs: ${#files[@]} from $songs; font: $font; format: $format; jobs: $jobs; runs: $runs"

# One timed run: wall seconds and peak kilobytes of the command's largest process.
timed() {
  local out=$1; shift
  /usr/bin/time -f '%e %M' -o "$out" "$@" >/dev/null 2>&1
}

ours() {
  rm -rf "$work/ours" && mkdir -p "$work/ours"
  timed "$1" "$program/tonvale" convert --quiet --jobs "$jobs" --format "$format" --soundfont "$font" \
    --out "$work/ours" "${files[@]}"
}

write_peer_script "$work/fluid_one" "$format" "$font"

xargs_line() {
  rm -rf "$work/xargs" && mkdir -p "$work/xargs"
  timed "$1" sh -c 'printf "%s\n" "$@" | xargs -P '"$jobs"' -I{} "'"$work/fluid_one"'" {} "'"$work/xargs"'"' sh "${files[@]}"
}

loop_line() {
  rm -rf "$work/loop" && mkdir -p "$work/loop"
  timed "$1" sh -c 'for f in "$@"; do "'"$work/fluid_one"'" "$f" "'"$work/loop"'"; done' sh "${files[@]}"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A wall peak
for what in ours xargs_line loop_line; do
  : >"$work/$what.runs"
  for ((r = 0; r < runs; r++)); do
    "$what" "$work/t"
    cat "$work/t" >>"$work/$what.runs"
  done
  wall[$what]=$(cut -d' ' -f1 "$work/$what.runs" | median)
  peak[$what]=$(cut -d' ' -f2 "$work/$what.runs" | median)
done
# xargs keeps N FluidSynth processes resident at once.
xargs_peak=$((peak[xargs_line] * jobs))

printf '%-38s %9s %12s\n' "" "wall s" "peak MB"
printf '%-38s %9s %12d\n' "tonvale convert --jobs $jobs" "${wall[ours]}" $((peak[ours] / 1024))
piped=""
[ "$format" = mp3 ] && piped=" | lame"
printf '%-38s %9s %12d\n' "xargs -P $jobs fluidsynth -F$piped" "${wall[xargs_line]}" $((xargs_peak / 1024))
printf '%-38s %9s %12d\n' "loop of fluidsynth -F$piped" "${wall[loop_line]}" $((peak[loop_line] / 1024))
awk -v a="${wall[ours]}" -v b="${wall[xargs_line]}" -v c="${wall[loop_line]}" -v pa="${peak[ours]}" -v pb="$xargs_peak" \
  'BEGIN { printf "ratio wall, ours / xargs: %.2f; ours / loop: %.2f; peak memory, ours / xargs: %.2f\n", a / b, a / c, pa / pb }'
