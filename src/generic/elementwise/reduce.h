/*
 * reduce.h --
 *
 *	The reduction procedures side by side with their plain counterparts,
 *	which fold one line at a time in the order of the definition: the
 *	authority the grouped folds are tested against.
 */

#ifndef MORLIX_REDUCE_H
#define MORLIX_REDUCE_H

#include "morlix.h"

#ifdef MORLIX_TEST_HOOKS

namespace morlix {
namespace elementwise {

struct ReductionProcs {
    const char *name;         /* subcommand name */
    Tcl_ObjCmdProc *grouped;  /* the command's procedure */
    Tcl_ObjCmdProc *lineByLine;
};

/* Every reduction in subcommand order, ended by a null name. */
extern const ReductionProcs reductionProcs[];

} // namespace elementwise
} // namespace morlix

#endif /* MORLIX_TEST_HOOKS */

#endif /* MORLIX_REDUCE_H */
