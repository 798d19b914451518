/*
 * besttime.h --
 *
 *	The timer the benchmark programs share: the best of several runs, so
 *	that a run slowed by the rest of the machine does not count.
 */

#ifndef MORLIX_BENCH_BESTTIME_H
#define MORLIX_BENCH_BESTTIME_H

#include <algorithm>
#include <chrono>

/* The shortest of runs executions of f, in seconds. */
template <typename F> double Best(int runs, F &&f) {
    double best = 1e30;
    for (int r = 0; r < runs; r++) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

#endif /* MORLIX_BENCH_BESTTIME_H */
