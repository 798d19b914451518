/*
 * qr.h --
 *
 *	`\` and `qreco` as first written, without the scaling of columns out
 *	of range and with the sums kept as pairs: the authority the commands
 *	are tested against on ordinary systems.  Test builds only.
 */

#ifndef MORLIX_LINALG_QR_H
#define MORLIX_LINALG_QR_H

#include "morlix.h"

#ifdef MORLIX_TEST_HOOKS

namespace morlix {
namespace linalg {

int ReferenceBackslashCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
int ReferenceQRecoCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

} // namespace linalg
} // namespace morlix

#endif /* MORLIX_TEST_HOOKS */

#endif /* MORLIX_LINALG_QR_H */
