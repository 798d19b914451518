/*
 * rowkernel.h --
 *
 *	Run-time choice of vector width for the row kernels of the element
 *	loops.  The library is built for baseline x86-64 (two doubles a vector);
 *	on a CPU with AVX2 each kernel runs as a copy of itself compiled for
 *	four.  AVX2 alone, never FMA: both copies perform the same operations on
 *	the same elements in the same order, so they give the same bits (the
 *	one exception: where two NaNs meet in a sum, which of them passes on may
 *	differ, as the compiler may swap the operands of an addition).
 */

#ifndef MORLIX_ROWKERNEL_H
#define MORLIX_ROWKERNEL_H

namespace morlix {
namespace elementwise {

/* Whether the row kernels take their AVX2 copies: decided once, when the library is loaded. */
extern bool avx2RowKernels;

#ifdef MORLIX_TEST_HOOKS
/* Takes the AVX2 copies (if the CPU has AVX2) or the baseline ones; returns whether it has. */
bool UseAvx2RowKernels(bool on);
#endif

/*
 * A row kernel is inlined into both of its callers below, so that the
 * compiler makes one copy of it for each vector width.
 */
#define MORLIX_ROW_KERNEL inline __attribute__((always_inline))

#if defined(__x86_64__) || defined(__i386__)
template <typename F> __attribute__((target("avx2"), flatten)) auto InAvx2(const F &f) -> decltype(f()) {
    return f();
}
#endif

/* Runs f, a call of a row kernel, in the copy for the CPU's widest vectors. */
template <typename F> inline auto RunRowKernel(const F &f) -> decltype(f()) {
#if defined(__x86_64__) || defined(__i386__)
    if (avx2RowKernels) return InAvx2(f);
#endif
    return f();
}

} // namespace elementwise
} // namespace morlix

#endif /* MORLIX_ROWKERNEL_H */
