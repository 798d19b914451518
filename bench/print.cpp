// The string form of an array of 10^6 doubles against a bare std::to_chars
// loop over the same doubles into a buffer made beforehand (the digits alone,
// one space between numbers), and against the host's printer in the same
// loop; best of several runs, measured in one run of the program.
#include <tcl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "besttime.h"
#include "morlix.h"

namespace {

volatile size_t sink;

void Compare(const char *label, const std::vector<double> &values) {
    const int n = static_cast<int>(values.size());
    Tcl_Obj *a = NumArrayNewVector(NumArray_TypeDouble, n);
    Tcl_IncrRefCount(a);
    memcpy(NumArrayGetPtrFromObj(nullptr, a), values.data(), values.size() * sizeof(double));
    std::vector<char> buf(values.size() * 32);

    const int runs = 7;
    double array = Best(runs, [&] {
        Tcl_InvalidateStringRep(a);
        int len;
        Tcl_GetStringFromObj(a, &len);
        sink = static_cast<size_t>(len);
    });
    double bare = Best(runs, [&] {
        char *p = buf.data(), *end = p + buf.size();
        for (double v : values) {
            p = std::to_chars(p, end, v).ptr;
            *p++ = ' ';
        }
        sink = static_cast<size_t>(p - buf.data());
    });
    double host = Best(3, [&] {
        char *p = buf.data();
        for (double v : values) {
            Tcl_PrintDouble(nullptr, v, p);
            p += strlen(p);
            *p++ = ' ';
        }
        sink = static_cast<size_t>(p - buf.data());
    });
    std::printf("%-28s string form %7.1f ms, bare to_chars %7.1f ms: %.2fx (Tcl_PrintDouble loop %.1f ms), %.1f MB\n",
                label, array * 1e3, bare * 1e3, array / bare, host * 1e3,
                Tcl_GetCharLength(a) / 1e6);
    Tcl_DecrRefCount(a);
}

} // namespace

int main() {
    Tcl_FindExecutable(nullptr);
    Tcl_Interp *interp = Tcl_CreateInterp();
    if (Morlix_Init(interp) != TCL_OK) return 1;

    const size_t n = 1000000;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> plain(n), wide(n);
    for (size_t i = 0; i < n; i++) {
        plain[i] = unit(rng) * 1000;
        wide[i] = std::ldexp(unit(rng) - 0.5, static_cast<int>(rng() % 400) - 200);
    }
    Compare("doubles in [0, 1000)", plain);
    Compare("doubles 2^-200 .. 2^200", wide);
    Tcl_DeleteInterp(interp);
    return 0;
}
