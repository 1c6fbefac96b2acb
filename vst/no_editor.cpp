// SPDX-License-Identifier: ISC
// Built only when the plug-in is configured without its editor window.
#include "plugin/lattice2.h"

void attachVstEditor(Lattice2&) {}
