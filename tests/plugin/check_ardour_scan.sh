#!/bin/bash
# SPDX-License-Identifier: ISC
# Scans the plug-in with Ardour's VST2 scanner in a throw-away HOME and checks
# what the host would list.
source "$(dirname "$0")/../support/ardour_common.sh"
plugin="$1"
need_ardour_scanner vst
ardour_home
ardour_scan_lists vst "$plugin" 'id="1448234572"' 'name="Varnel"' 'creator="Quillon, Inc."' \
  'category="Effect"' 'n_inputs="2"' 'n_outputs="2"' 'n_midi_inputs="1"' 'can_process_replace="1"'
