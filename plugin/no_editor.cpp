// Built only when the plug-in is configured without its editor window.
#include "plugin/lattice2.h"

Lattice2View* Lattice2::createView() { return nullptr; }
