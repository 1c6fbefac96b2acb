#!/bin/bash
# SPDX-License-Identifier: ISC
# Scans the VST 3 bundle with Ardour's VST 3 scanner in a throw-away HOME and
# checks what the host would list.
source "$(dirname "$0")/../support/ardour_common.sh"
bundle="$1"
need_ardour_scanner vst3
ardour_home
ardour_scan_lists vst3 "$bundle" 'uid="0D019EF0B8B746A4A6507E3FAD3EC8C9"' 'name="Varnel"' \
  'vendor="Quillon, Inc."' 'category="Fx|EQ|Filter"' "version=\"$2\"" 'n_inputs="2"' \
  'n_outputs="2"' 'n_midi_inputs="1"'
