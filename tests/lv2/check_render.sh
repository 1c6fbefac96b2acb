#!/bin/bash
# SPDX-License-Identifier: ISC
# Renders the same file through an LV2 command-line host and through the VST
# build (build/tools/varnel render) with the same settings and compares them
# bit for bit from the end of the file's 1 s silent lead-in on. The host sets
# the ports before its first block, so the parameters glide during the
# lead-in, while the varnel tool lets them settle on 1 s of silence before the
# file starts: from the end of the lead-in both have settled glides and
# filters that have seen only silence, and every sample must be equal.
#   HOST: lv2file (blocks of 512, as the tool's default) or lv2apply (one
#   frame per call, no host features: compared with the tool's --block 1).
# lv2file also loads a factory preset by name, which must sound as choosing
# that program in the VST build.
source "$(dirname "$0")/host_check_common.sh"
host=$1
need "$host"

for channels in 2 1; do
  uri=$([ $channels = 2 ] && echo $stereo_uri || echo $mono_uri)
  rate=$([ $channels = 2 ] && echo 48000 || echo 44100)
  in="$work/in$channels.wav"
  "$wav_check" make "$in" $channels $rate
  case $host in
    lv2file)
      args=()
      for s in $lv2_settings_symbols; do args+=(-p "${s/=/:}"); done
      lv2file --ignore-clipping -b 512 -i "$in" -o "$work/lv2.wav" "${args[@]}" "$uri" >"$work/host.log" 2>&1 \
        || { cat "$work/host.log"; exit 1; }
      block=512 ;;
    lv2apply)
      args=()
      for s in $lv2_settings_symbols; do args+=(-c "${s%%=*}" "${s#*=}"); done
      lv2apply -i "$in" -o "$work/lv2.wav" "${args[@]}" "$uri" >"$work/host.log" 2>&1 \
        || { cat "$work/host.log"; exit 1; }
      block=1 ;;
    *) echo "unknown host $host"; exit 2 ;;
  esac
  render_vst "$in" "$work/vst.wav" $block
  echo -n "$host, $channels channel(s): "
  "$wav_check" same "$work/vst.wav" "$work/lv2.wav" $rate
done

if [ "$host" = lv2file ]; then
  lv2file --ignore-clipping -b 512 -P "Mids Scoop" -i "$work/in2.wav" -o "$work/lv2.wav" $stereo_uri \
    >"$work/host.log" 2>&1 || { cat "$work/host.log"; exit 1; }
  "$varnel" render "$work/in2.wav" "$work/vst.wav" --tail 0 --program "Mids Scoop" >/dev/null
  echo -n "lv2file, preset Mids Scoop: "
  "$wav_check" same "$work/vst.wav" "$work/lv2.wav" 48000
fi
