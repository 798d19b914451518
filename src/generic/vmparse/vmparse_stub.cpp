// Placeholder until the parser package lands.
#include "morlix.h"
extern "C" MORLIX_EXPORT int Vmparser_Init(Tcl_Interp *interp) { return TCL_OK; }
