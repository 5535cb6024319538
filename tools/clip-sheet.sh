#!/usr/bin/env bash
# Draws the frequencies over time of every clip in content/clips/ and puts them on one sheet,
# docs/sound-clips.png (needs sox and imagemagick: apt-get install sox imagemagick).
set -eu
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for clip in content/clips/*.wav; do
  name=$(basename "$clip" .wav)
  sox "$clip" -n spectrogram -t "$name" -o "$tmp/$name.png"
done
montage "$tmp"/*.png -tile 4x -geometry 420x177+3+3 -background '#202020' -colors 128 PNG8:docs/sound-clips.png
echo "docs/sound-clips.png: $(ls "$tmp" | wc -l) clips"
