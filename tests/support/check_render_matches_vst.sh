#!/bin/sh
# SPDX-License-Identifier: ISC
# `varnel render --plugin PLUGIN` (another format's build: varnel.clap,
# Varnel.vst3) gives the same samples as rendering through varnel.so, for a
# stereo and a mono file, with a program and a parameter setting.
# Arguments: the tool, varnel.so, the other build.
set -eu
tool="$1"; vst="$2"; other="$3"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir" <<'PY'
import math, struct, sys, wave
for name, channels in (("stereo.wav", 2), ("mono.wav", 1)):
    with wave.open(f"{sys.argv[1]}/{name}", "wb") as w:
        w.setnchannels(channels); w.setsampwidth(2); w.setframerate(48000)
        frames = bytearray()
        for i in range(24000):
            for c in range(channels):
                x = 0.3 * math.sin(2 * math.pi * (220 + 770 * c) * i / 48000) + (0.4 if i == 9000 else 0)
                frames += struct.pack("<h", int(x * 32767))
        w.writeframes(bytes(frames))
PY
for file in stereo mono; do
  for build in vst other; do
    plugin=$vst; [ $build = other ] && plugin=$other
    "$tool" render "$dir/$file.wav" "$dir/$file-$build.wav" --float --block 300 \
      --program "Mids Scoop" --set "Wet Level=6" --plugin "$plugin" >/dev/null
  done
  cmp "$dir/$file-vst.wav" "$dir/$file-other.wav"
done
if "$tool" render "$dir/stereo.wav" "$dir/x.wav" --program "No Such" --plugin "$other" 2>/dev/null; then
  echo "an unknown program was accepted"; exit 1
fi
echo "$(basename "$other") and varnel.so render identically"
