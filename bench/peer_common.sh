# Shared by the batch benchmarks (sourced): the soundfont, the songs and the
# peer's one-song command line.

# The first General MIDI font installed, for a run that names none.
default_font() {
  local candidate
  for candidate in /usr/share/sounds/sf3/MuseScore_General.sf3 /usr/share/sounds/sf3/FluidR3Mono_GM.sf3; do
    [ -f "$candidate" ] && { echo "$candidate"; return; }
  done
}

# Fills the array `files` with the MIDI files of folder $1, sorted; fails without one.
list_midi_files() {
  mapfile -t files < <(find "$1" -maxdepth 1 -type f \( -iname '*.mid' -o -iname '*.midi' -o -iname '*.kar' \) | sort)
  ((${#files[@]})) || { echo "no MIDI files in $1" >&2; exit 2; }
}

# Writes script $1: SONG OUTFOLDER through FluidSynth into WAV, or piped into
# lame for MP3 (format $2, font $3), as a shell line of the peer would run it.
write_peer_script() {
  cat >"$1" <<SCRIPT
#!/usr/bin/env bash
name=\$(basename "\${1%.*}")
if [ "$2" = mp3 ]; then
  fluidsynth -ni -q -T raw -F - "$3" "\$1" |
    lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -b 128 - "\$2/\$name.mp3"
else
  fluidsynth -ni -q -F "\$2/\$name.wav" "$3" "\$1"
fi
SCRIPT
  chmod +x "$1"
}
