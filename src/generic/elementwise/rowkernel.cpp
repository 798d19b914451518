/*
 * rowkernel.cpp --
 *
 *	The CPU test behind the choice of row kernels, made once at load.
 */

#include "rowkernel.h"

namespace morlix {
namespace elementwise {

namespace {
bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    // Runs from a static initialiser, possibly before the one that fills the CPU data.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
} // namespace

bool avx2RowKernels = CpuHasAvx2();

#ifdef MORLIX_TEST_HOOKS
bool UseAvx2RowKernels(bool on) {
    const bool has = CpuHasAvx2();
    avx2RowKernels = on && has;
    return has;
}
#endif

} // namespace elementwise
} // namespace morlix
