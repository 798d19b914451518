// Reading arrays from text against the bare number conversions over the same
// text (std::from_chars for doubles and for integers), measured in the same
// run; and the memory a parse takes beyond the text.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "morlixInt.h"

namespace {

Tcl_Interp *interp;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Best of five runs of f, in seconds.
template <typename F> double Best(F &&f) {
    double best = 1e30;
    for (int r = 0; r < 5; r++) {
        const double t0 = Now();
        f();
        const double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

// The text of n numbers in rows of the given length (0: one flat list).
std::string MakeText(size_t n, size_t row, bool doubles) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> real(0.0, 1000.0);
    std::string s;
    s.reserve(n * 20);
    char buf[32];
    for (size_t i = 0; i < n; i++) {
        if (row && i % row == 0) s += i ? "} {" : "{";
        else if (i) s += ' ';
        const std::to_chars_result r =
            doubles ? std::to_chars(buf, buf + sizeof buf, real(rng))
                    : std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(rng() % 1000000000));
        s.append(buf, r.ptr);
    }
    if (row) s += '}';
    return s;
}

inline bool Separator(char c) { return c == ' ' || c == '{' || c == '}' || (c >= '\t' && c <= '\r'); }

// The baseline: every number of the text converted once, nothing else.
template <typename T> size_t BareLoop(const std::string &text, T *out) {
    const char *p = text.data(), *e = p + text.size();
    size_t n = 0;
    for (;;) {
        while (p < e && Separator(*p)) p++;
        if (p == e) return n;
        p = std::from_chars(p, e, out[n++]).ptr;
    }
}

// One conversion of a fresh value holding the text (the copy is not timed).
double ParseOnce(const std::string &text, bool listWalk, bool *ok) {
    Tcl_Obj *obj = Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
    Tcl_IncrRefCount(obj);
    const double t0 = Now();
    const int code = listWalk ? ParseNumArrayListWalk(interp, obj)
                              : Tcl_ConvertToType(interp, obj, &NumArrayTclType);
    const double t = Now() - t0;
    *ok = code == TCL_OK;
    Tcl_DecrRefCount(obj);
    return t;
}

long StatusKb(const char *field) {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long v = -1;
    const size_t len = strlen(field);
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, field, len) == 0 && line[len] == ':') v = atol(line + len + 1);
    }
    fclose(f);
    return v;
}

// Peak resident memory of a parse above the resident memory before it, in
// bytes (the kernel's high-water mark is reset first: clear_refs 5).  It runs
// in a child forked before anything large was allocated, so that the parse
// cannot reuse pages that an earlier run freed.
long ParsePeakBytes(size_t n, size_t row, bool doubles, bool listWalk) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string text = MakeText(n, row, doubles);
        Tcl_Obj *obj = Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
        Tcl_IncrRefCount(obj);
        long extra = -1;
        FILE *f = fopen("/proc/self/clear_refs", "w");
        if (f && fputs("5", f) >= 0 && fclose(f) == 0) {
            const long before = StatusKb("VmRSS");
            listWalk ? ParseNumArrayListWalk(interp, obj) : Tcl_ConvertToType(interp, obj, &NumArrayTclType);
            extra = (StatusKb("VmHWM") - before) * 1024;
        }
        _exit(write(fds[1], &extra, sizeof extra) == sizeof extra ? 0 : 1);
    }
    close(fds[1]);
    long extra = -1;
    if (pid < 0 || read(fds[0], &extra, sizeof extra) != sizeof extra) extra = -1;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return extra;
}

struct Case {
    const char *name;
    size_t row;  // 0: one flat list
    bool doubles;
    long extra, walkExtra;
};

void Report(const Case &c, size_t n) {
    const std::string text = MakeText(n, c.row, c.doubles);
    std::vector<double> d(n);
    std::vector<int64_t> l(n);
    volatile size_t sink = 0;
    const double bare = Best([&] { sink = c.doubles ? BareLoop(text, d.data()) : BareLoop(text, l.data()); });
    bool ok = true, all = true;
    const double parse = Best([&] {
        ParseOnce(text, false, &ok);
        all = all && ok;
    });
    const double walk = ParseOnce(text, true, &ok);
    all = all && ok;
    const double arrayBytes = 8.0 * n;
    printf("%-18s parse %6.1f ms = %4.2fx bare from_chars loop %5.1f ms (list walk %6.1f ms = %4.1fx)%s\n",
           c.name, parse * 1e3, parse / bare, bare * 1e3, walk * 1e3, walk / bare, all ? "" : " FAILED");
    if (c.extra >= 0) {
        printf("%-18s memory: text %.1f MB + %.1f MB peak above it = %.2fx of text + 2x array of %.1f MB"
               " (list walk: %.1f MB above the text)\n",
               "", text.size() / 1e6, c.extra / 1e6, (text.size() + c.extra) / (text.size() + 2 * arrayBytes),
               arrayBytes / 1e6, c.walkExtra / 1e6);
    }
}

} // namespace

int main() {
    Tcl_FindExecutable(nullptr);
    interp = Tcl_CreateInterp();
    if (Morlix_Init(interp) != TCL_OK) {
        fprintf(stderr, "%s\n", Tcl_GetStringResult(interp));
        return 1;
    }
    const size_t n = 1000000;
    Case cases[] = {{"10^6 doubles", 0, true, 0, 0},
                    {"10^6 ints", 0, false, 0, 0},
                    {"1000x1000 doubles", 1000, true, 0, 0}};
    for (Case &c : cases) {
        c.extra = ParsePeakBytes(n, c.row, c.doubles, false);
        c.walkExtra = ParsePeakBytes(n, c.row, c.doubles, true);
    }
    for (const Case &c : cases) Report(c, n);
    Tcl_DeleteInterp(interp);
    return 0;
}
