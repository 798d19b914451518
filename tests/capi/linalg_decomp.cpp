// The exported QR and SVD functions, the LAPACK error hook, and the linear
// algebra commands on strided views.
#include "fixture.h"
#include "linalg/qr.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

extern "C" {
// Tests factorisations mostly by multiplying the factors back together, and tests solves by known
// answers, orthogonal residuals or a second path through the same problem. Inputs come from seeded
// generators or from text, go to the exported functions directly or to command procedures through
// Run, and results are read with At, whose byte strides let row-major and column-major arrays
// share the same checks. One interpreter serves the tests and holds one result at a time, so a
// result has to be counted or copied out before the next command runs.
int xerbla_(const char *srname, const int *info, size_t srname_len);
// Follows the Fortran calling convention: arguments go by pointer, matrices are column-major, and
// the length of the character argument is passed by value at the end.
void dgesdd_(const char *jobz, const int *m, const int *n, double *a, const int *lda, double *s,
             double *u, const int *ldu, double *vt, const int *ldvt, double *work,
             const int *lwork, int *iwork, int *info, size_t jobz_len);
}

namespace {

// A counted m x n matrix whose elements (both parts of each, when complex)
// come from next() in storage order.
template <typename Next> Tcl_Obj *FilledMatrix(int m, int n, bool complex, Next next) {
    Tcl_Obj *o = NumArrayNewMatrix(complex ? NumArray_TypeComplex : NumArray_TypeDouble, m, n);
    // The caller gets this one reference and releases it with Tcl_DecrRefCount.
    Tcl_IncrRefCount(o);
    char *p = NumArrayGetPtrFromObj(nullptr, o);
    for (int i = 0; i < m * n; i++) {
        if (complex) {
            NumArray_Complex *c = reinterpret_cast<NumArray_Complex *>(p) + i;
            // Separate statements fix the draw order, real part first. A complex element uses two
            // draws and a real one uses one, so the same seed gives unrelated real and complex
            // matrices.
            c->re = next();
            c->im = next();
        } else {
            reinterpret_cast<double *>(p)[i] = next();
        }
    }
    return o;
}

using cplx = std::complex<double>;

// Static helpers over the fixture's interpreter. Text and Random return values that already carry
// a reference for the caller to drop, while View returns one with a count of zero that the caller
// must count before passing it to Run.
class Linalg : public MorlixTest {
  protected:
    // A counted value holding the text.
    static Tcl_Obj *Text(const std::string &s) {
        Tcl_Obj *o = Tcl_NewStringObj(s.c_str(), -1);
        Tcl_IncrRefCount(o);
        return o;
    }
    // A counted m x n matrix with deterministic entries in [-1, 1), complex when asked.
    static Tcl_Obj *Random(int m, int n, bool complex, unsigned seed) {
        return FilledMatrix(m, n, complex, [&seed] {
            seed = seed * 1103515245u + 12345u;
            // Takes sixteen middle bits, because the low bits of such a generator repeat after
            // short periods. 0 maps to -1, 49152 to 0.5 and 65535 to just under 1.
            return ((seed >> 8) & 0xffff) / 32768.0 - 1.0;
        });
    }
    // Element (i, j) of a one- or two-axis array of any type, as complex.
    static cplx At(Tcl_Obj *o, int i, int j = 0) {
        NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, o);
        // Pitches are byte distances and may be negative, hence the char pointer and the signed
        // ptrdiff_t product.
        const char *p = NumArrayGetPtrFromObj(nullptr, o) + static_cast<ptrdiff_t>(i) * info->pitches[0];
        if (info->nDim > 1) p += static_cast<ptrdiff_t>(j) * info->pitches[1];
        switch (info->type) {
        case NumArray_TypeInt: return cplx(static_cast<double>(*reinterpret_cast<const NaWideInt *>(p)), 0);
        case NumArray_TypeDouble: return cplx(*reinterpret_cast<const double *>(p), 0);
        // Whatever is neither integer nor double is read as a pair of doubles.
        default: {
            const NumArray_Complex *c = reinterpret_cast<const NumArray_Complex *>(p);
            return cplx(c->re, c->im);
        }
        }
    }
    static int Dim(Tcl_Obj *o, int axis) { return NumArrayGetInfoFromObj(nullptr, o)->dims[axis]; }
    // max |A - B| over two m x n arrays.
    static double MaxDiff(Tcl_Obj *a, Tcl_Obj *b, int m, int n) {
        double d = 0;
        for (int i = 0; i < m; i++)
            for (int j = 0; j < n; j++) d = std::max(d, std::abs(At(a, i, j) - At(b, i, j)));
        return d;
    }
    // max |M^H M - I| over the first k columns of an r-row matrix.
    static double Orthonormality(Tcl_Obj *M, int r, int k, bool rowsInstead = false) {
        // Forms the inner product of each pair (a, b) of the first k vectors and compares it with
        // 1 on the diagonal and 0 elsewhere. With rowsInstead the vectors are rows, as in a V^H
        // factor, and r is their length.
        double d = 0;
        for (int a = 0; a < k; a++)
            for (int b = 0; b < k; b++) {
                cplx s = 0;
                for (int i = 0; i < r; i++) {
                    s += rowsInstead ? std::conj(At(M, a, i)) * At(M, b, i)
                                     : std::conj(At(M, i, a)) * At(M, i, b);
                }
                d = std::max(d, std::abs(s - (a == b ? 1.0 : 0.0)));
            }
        return d;
    }
    // Pitches are in bytes: a column-major m x n matrix of e-byte elements has {e, e * m}, a
    // row-major one {e * n, e}. The ASSERT lines leave only this helper, so the calling test goes
    // on after a mismatch.
    static void ExpectLayout(Tcl_Obj *o, std::vector<int> dims, std::vector<int> pitches, int type,
                             int canonical) {
        NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, o);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->type, type);
        EXPECT_EQ(info->canonical, canonical);
        ASSERT_EQ(info->nDim, static_cast<int>(dims.size()));
        for (size_t i = 0; i < dims.size(); i++) {
            EXPECT_EQ(info->dims[i], dims[i]) << "axis " << i;
            EXPECT_EQ(info->pitches[i], pitches[i]) << "axis " << i;
        }
    }
    // Runs a command procedure on the given words; the result is left in the interpreter.
    static int Run(Tcl_ObjCmdProc *proc, std::vector<Tcl_Obj *> words) {
        words.insert(words.begin(), Tcl_NewStringObj("cmd", -1));
        // Each word is counted before the call and released after it, so a word that arrives with
        // a count of zero is freed here. The caller needs its own reference to any word it uses
        // again.
        for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
        int code = proc(nullptr, interp_, static_cast<int>(words.size()), words.data());
        for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
        return code;
    }
    // A = H_0 H_1 ... H_{n-1} R, with H_k x = x - v_k (v_k^H x) / v_k[k].
    static void Reconstruct(Tcl_Obj *qr, Tcl_Obj *rdiag, int m, int n, std::vector<cplx> &a) {
        // Rebuilds A column by column into a column-major vector. The diagonal of qr holds v_k[k],
        // not R's diagonal, which is why x[j] comes from rdiag and only the part above it from qr.
        a.assign(static_cast<size_t>(m) * n, 0);
        for (int j = 0; j < n; j++) {
            std::vector<cplx> x(m, 0);
            for (int i = 0; i < j; i++) x[i] = At(qr, i, j);
            x[j] = At(rdiag, j, 0);
            // H_0 is the outermost factor, so the reflections are applied from the last to the
            // first.
            for (int k = n - 1; k >= 0; k--) {
                cplx s = 0;
                for (int i = k; i < m; i++) s += std::conj(At(qr, i, k)) * x[i];
                // Worked case with v = (1.6, 0.8) and rdiag = -5: x starts as (-5, 0), s is -8, f
                // is 5, and x becomes (-5 + 8, 0 + 4) = (3, 4). The division needs v_k[k] to be
                // nonzero.
                cplx f = -s / At(qr, k, k);
                for (int i = k; i < m; i++) x[i] += f * At(qr, i, k);
            }
            for (int i = 0; i < m; i++) a[i + static_cast<size_t>(j) * m] = x[i];
        }
    }
    // A view over src's storage with its own lengths, strides and offset.
    static Tcl_Obj *View(Tcl_Obj *src, std::vector<int> dims, std::vector<int> pitches, int offset) {
        NumArrayInfo *si = NumArrayGetInfoFromObj(interp_, src);
        NumArrayInfo *vi = CreateNumArrayInfo(static_cast<int>(dims.size()), dims.data(), si->type);
        // Replaces the strides that CreateNumArrayInfo set up. A negative stride goes with an
        // offset, also in bytes, that points at the element to be listed first.
        for (size_t i = 0; i < dims.size(); i++) vi->pitches[i] = pitches[i];
        vi->offset = offset;
        // The elements no longer lie in default order, so code that may assume contiguous storage
        // must not take this array for such a one.
        vi->canonical = 0;
        // The size describes the shared buffer, not the part the view shows, so it is taken from
        // the source.
        vi->bufsize = si->bufsize;
        Tcl_Obj *o = Tcl_NewObj();
        NumArraySetInternalRep(o, NumArrayGetSharedBufferFromObj(nullptr, src), vi);
        return o;
    }
};

/* ---- QR ---- */

TEST_F(Linalg, QRFactorsReproduceTheMatrix) {
    struct Case {
        int m, n;
        bool complex;
    } cases[] = {{3, 2, false}, {6, 4, false}, {4, 4, false}, {5, 1, false},
                 {3, 2, true},  {6, 4, true},  {4, 4, true},  {1, 1, true}};
    unsigned seed = 1;
    for (const Case &c : cases) {
        Tcl_Obj *a = Random(c.m, c.n, c.complex, seed++);
        Tcl_Obj *qr = nullptr, *rdiag = nullptr;
        int code = c.complex ? QRDecompositionColMajC(interp_, a, &qr, &rdiag)
                             : QRDecompositionColMaj(interp_, a, &qr, &rdiag);
        ASSERT_EQ(code, TCL_OK) << Tcl_GetStringResult(interp_);
        // The factors are handed over without a reference, so the count has to be checked before
        // the test takes its own.
        EXPECT_EQ(qr->refCount, 0);
        EXPECT_EQ(rdiag->refCount, 0);
        Tcl_IncrRefCount(qr);
        Tcl_IncrRefCount(rdiag);
        const int t = c.complex ? NumArray_TypeComplex : NumArray_TypeDouble;
        const int e = c.complex ? 16 : 8;
        // The factor matrix is column-major and so not canonical. The diagonal is a plain
        // contiguous vector and is.
        ExpectLayout(qr, {c.m, c.n}, {e, e * c.m}, t, 0);
        ExpectLayout(rdiag, {c.n}, {e}, t, 1);
        std::vector<cplx> back;
        Reconstruct(qr, rdiag, c.m, c.n, back);
        double d = 0;
        // back is column-major while At follows the strides of a, so the two layouts meet only
        // through (i, j).
        for (int i = 0; i < c.m; i++)
            for (int j = 0; j < c.n; j++) d = std::max(d, std::abs(back[i + j * c.m] - At(a, i, j)));
        EXPECT_LT(d, 1e-14) << c.m << "x" << c.n << (c.complex ? " complex" : " real");
        Tcl_DecrRefCount(qr);
        Tcl_DecrRefCount(rdiag);
        Tcl_DecrRefCount(a);
    }
}

TEST_F(Linalg, QRSolveFindsExactAndLeastSquaresSolutions) {
    for (bool complex : {false, true}) {
        const int m = 6, n = 3;
        Tcl_Obj *a = Random(m, n, complex, complex ? 7 : 8);
        Tcl_Obj *qr, *rdiag;
        // The pointers hold factors only if the call succeeds, so a failure has to stop the test
        // before they are counted.
        ASSERT_EQ((complex ? QRDecompositionColMajC : QRDecompositionColMaj)(interp_, a, &qr, &rdiag),
                  TCL_OK);
        Tcl_IncrRefCount(qr);
        Tcl_IncrRefCount(rdiag);
        const int e = complex ? 16 : 8;
        const int t = complex ? NumArray_TypeComplex : NumArray_TypeDouble;

        // b = A x for a known x: the solve gives x back.
        const cplx x[n] = {cplx(1, complex ? 2 : 0), cplx(-3, 0), cplx(0.5, complex ? -1 : 0)};
        std::ostringstream b;
        // Seventeen significant digits are enough for a double to survive the trip through text,
        // so the right-hand side is not rounded on the way.
        b.precision(17);
        for (int i = 0; i < m; i++) {
            cplx s = 0;
            for (int k = 0; k < n; k++) s += At(a, i, k) * x[k];
            // A negative imaginary part prints its own minus sign, so a plus is added only for the
            // others, giving forms such as 1.5-2i and 1.5+2i.
            b << s.real() << (complex ? (s.imag() < 0 ? "" : "+") : "");
            if (complex) b << s.imag() << "i";
            b << " ";
        }
        Tcl_Obj *rhs = Text(b.str());
        ASSERT_EQ((complex ? QRsolveColMajC : QRsolveColMaj)(interp_, qr, rdiag, rhs), TCL_OK);
        Tcl_Obj *sol = Tcl_GetObjResult(interp_);
        // Counting the solution keeps it alive when the next call replaces the interpreter's
        // result.
        Tcl_IncrRefCount(sol);
        // n of the m rows shown, the storage of all m kept.
        ExpectLayout(sol, {n}, {e}, t, 0);
        EXPECT_EQ(NumArrayGetInfoFromObj(nullptr, sol)->bufsize, m * e);
        for (int k = 0; k < n; k++) EXPECT_LT(std::abs(At(sol, k) - x[k]), 1e-13) << k;
        Tcl_DecrRefCount(sol);
        Tcl_DecrRefCount(rhs);

        // Any right-hand side: the residual is orthogonal to A's columns.
        Tcl_Obj *rhs2 = Random(m, 2, complex, 99);
        ASSERT_EQ((complex ? QRsolveColMajC : QRsolveColMaj)(interp_, qr, rdiag, rhs2), TCL_OK);
        sol = Tcl_GetObjResult(interp_);
        Tcl_IncrRefCount(sol);
        // The column stride is still e * m although only n rows are shown, because each column
        // keeps the room of the full right-hand side.
        ExpectLayout(sol, {n, 2}, {e, e * m}, t, 0);
        for (int j = 0; j < 2; j++) {
            std::vector<cplx> r(m);
            for (int i = 0; i < m; i++) {
                // r becomes b - A x. A least-squares solution is one for which A^H r is zero, so
                // this needs no known answer and works for a right-hand side outside the range of
                // A.
                r[i] = At(rhs2, i, j);
                for (int k = 0; k < n; k++) r[i] -= At(a, i, k) * At(sol, k, j);
            }
            for (int k = 0; k < n; k++) {
                cplx s = 0;
                for (int i = 0; i < m; i++) s += std::conj(At(a, i, k)) * r[i];
                EXPECT_LT(std::abs(s), 1e-13) << "column " << k;
            }
        }
        Tcl_DecrRefCount(sol);
        Tcl_DecrRefCount(rhs2);
        Tcl_DecrRefCount(qr);
        Tcl_DecrRefCount(rdiag);
        Tcl_DecrRefCount(a);
    }
}

using QRDecomp = int (*)(Tcl_Interp *, Tcl_Obj *, Tcl_Obj **, Tcl_Obj **);

TEST_F(Linalg, QRDecompositionRefusesAndHandsNothingBack) {
    struct Case {
        QRDecomp fn;
        const char *matrix, *message;
    } cases[] = {
        {QRDecompositionColMaj, "1 2 3", "not a two-dimensional matrix"},
        {QRDecompositionColMajC, "5", "not a two-dimensional matrix"},
        {QRDecompositionColMaj, "{{1 2}} {{3 4}}", "not a two-dimensional matrix"},
        {QRDecompositionColMaj, "{1 2 3} {4 5 6}", "matrix has more columns than rows in QR"},
        {QRDecompositionColMajC, "{1 2 3} {4 5 6}", "matrix has more columns than rows in QR"},
        {QRDecompositionColMaj, "{1i 2} {3 4}", "Converting real matrix to double failed"},
        {QRDecompositionColMaj, "{1 2} {3}", "Non-matching dimensions in nested list"},
    };
    // A marker address that is not a Tcl_Obj and is never dereferenced. If the outputs still equal
    // it after a refusal, the call did not write to them, not even a null pointer.
    Tcl_Obj *const untouched = reinterpret_cast<Tcl_Obj *>(&cases);
    for (const Case &c : cases) {
        Tcl_Obj *a = Text(c.matrix);
        Tcl_Obj *qr = untouched, *rdiag = untouched;
        EXPECT_EQ(c.fn(interp_, a, &qr, &rdiag), TCL_ERROR) << c.matrix;
        EXPECT_STREQ(Tcl_GetStringResult(interp_), c.message) << c.matrix;
        EXPECT_EQ(qr, untouched);
        EXPECT_EQ(rdiag, untouched);
        Tcl_DecrRefCount(a);
    }
}

TEST_F(Linalg, QRSolveRefusals) {
    Tcl_Obj *a = Text("{1 1} {1 2} {1 3}");
    Tcl_Obj *qr, *rdiag, *qrc, *rdiagc;
    ASSERT_EQ(QRDecompositionColMaj(interp_, a, &qr, &rdiag), TCL_OK);
    // The complex decomposition accepts the same real matrix, so both kinds of factors come from
    // equal data and differ only in their type.
    ASSERT_EQ(QRDecompositionColMajC(interp_, a, &qrc, &rdiagc), TCL_OK);
    for (Tcl_Obj *o : {qr, rdiag, qrc, rdiagc}) Tcl_IncrRefCount(o);
    // Has the shape and the values of a matrix that could be factored, but is not in the
    // column-major form that a decomposition returns.
    Tcl_Obj *rowMajor = Text("{1 1} {1 2} {1 3}");
    Tcl_Obj *shortDiag = Text("1.0");
    struct Case {
        bool complex;
        Tcl_Obj *q, *r;
        const char *rhs, *message;
    } cases[] = {
        {false, qr, rdiag, "{{1 2 3}} {{1 2 3}} {{1 2 3}}", "right-hand side must be a matrix or vector"},
        {false, qr, rdiag, "1 2", "matrix row dimensions must agree"},
        {true, qrc, rdiagc, "{1 2} {3 4}", "matrix row dimensions must agree"},
        {false, qr, rdiag, "", "matrix row dimensions must agree"},
        {false, qr, rdiag, "1 2i 3", "Converting real RHS to double failed"},
        {false, qr, rdiag, "1 {2", "unmatched open brace in list"},
        // Factors that a decomposition of this kind did not make.
        {false, qrc, rdiagc, "1 2 3", "invalid QR factors"},
        {true, qr, rdiag, "1 2 3", "invalid QR factors"},
        {false, rowMajor, rdiag, "1 2 3", "invalid QR factors"},
        {false, qr, shortDiag, "1 2 3", "invalid QR factors"},
        {false, qr, a, "1 2 3", "invalid QR factors"},
    };
    for (const Case &c : cases) {
        Tcl_Obj *b = Text(c.rhs);
        // Clears the message of the previous case, so the comparison below sees only what this
        // call left.
        Tcl_ResetResult(interp_);
        EXPECT_EQ((c.complex ? QRsolveColMajC : QRsolveColMaj)(interp_, c.q, c.r, b), TCL_ERROR)
            << c.rhs;
        EXPECT_STREQ(Tcl_GetStringResult(interp_), c.message) << c.rhs;
        Tcl_DecrRefCount(b);
    }
    // The cases borrow these values and several share one, so they are released once, after the
    // loop.
    for (Tcl_Obj *o : {qr, rdiag, qrc, rdiagc, rowMajor, shortDiag, a}) Tcl_DecrRefCount(o);
}

/* ---- Least squares: the scaled paths against the plain one ---- */

// Elements of an m x n matrix, column by column, with binary exponents in
// [-spread, spread], an exact zero now and then, complex when asked; all of it
// times 2^shift.
static Tcl_Obj *Spread(int m, int n, bool complex, int spread, int shift, uint64_t &seed) {
    // Dropping the eleven low bits leaves 53. The seed is the caller's variable, so successive
    // calls continue one stream and give different matrices.
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 11;
    };
    auto value = [&] {
        uint64_t r = next();
        // A zero returns before the exponent is drawn, so such an element uses one draw instead of
        // two.
        if (r % 17 == 0) return 0.0;
        // The low 40 bits become a fraction, which puts mant in [1, 2).
        double mant = 1.0 + static_cast<double>(r % (1ull << 40)) / static_cast<double>(1ull << 40);
        // The modulus counts both ends: spread 30 gives 61 values, -30 to 30, and spread 0 gives
        // only 0.
        int e = static_cast<int>(next() % (2 * spread + 1)) - spread;
        // The sign comes from bit 41, above the 40 bits used for the mantissa, so the two do not
        // depend on each other.
        return std::ldexp((r >> 41) & 1 ? -mant : mant, e + shift);
    };
    return FilledMatrix(m, n, complex, value);
}

// The bits of every element of an array, in the order of its layout.
static std::vector<uint64_t> Bits(Tcl_Obj *o) {
    NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, o);
    const int rows = info->dims[0], cols = info->nDim > 1 ? info->dims[1] : 1;
    // A complex element is two 8-byte parts, real then imaginary. Other types are taken as one
    // part.
    const int parts = info->type == NumArray_TypeComplex ? 2 : 1;
    std::vector<uint64_t> bits;
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) {
            const char *e = NumArrayGetPtrFromObj(nullptr, o) + static_cast<ptrdiff_t>(i) * info->pitches[0] +
                            (info->nDim > 1 ? static_cast<ptrdiff_t>(j) * info->pitches[1] : 0);
            for (int k = 0; k < parts; k++) {
                uint64_t b;
                // Copies the bytes instead of reading the double through an integer pointer, which
                // the aliasing rules do not allow.
                std::memcpy(&b, e + 8 * k, 8);
                bits.push_back(b);
            }
        }
    return bits;
}

// The result of a command, bits of every element (of both list elements for
// qreco).  Every NaN reads as one: which of two NaNs a sum keeps follows the
// order the compiler gives the operands, not the arithmetic.
static std::vector<uint64_t> ResultBits(Tcl_Interp *interp) {
    Tcl_Obj *r = Tcl_GetObjResult(interp);
    // Keeps the result alive while its elements are read, whatever happens to the interpreter's
    // own reference.
    Tcl_IncrRefCount(r);
    std::vector<uint64_t> bits;
    // A result that is not itself a NumArray value is taken as a list, and the bits of its
    // elements are joined in list order.
    if (NumArrayGetInfoFromObj(nullptr, r) != nullptr && r->typePtr == &NumArrayTclType) {
        bits = Bits(r);
    } else {
        Tcl_Obj **elems;
        int count;
        Tcl_ListObjGetElements(nullptr, r, &count, &elems);
        for (int i = 0; i < count; i++) {
            std::vector<uint64_t> b = Bits(elems[i]);
            bits.insert(bits.end(), b.begin(), b.end());
        }
    }
    Tcl_DecrRefCount(r);
    for (uint64_t &b : bits) {
        // With the sign masked off, an infinity equals the bound exactly and is kept with its
        // sign, while a NaN has fraction bits set and lies above it. So 0xfff8000000000000 is
        // replaced and 0xfff0000000000000 is not.
        if ((b & 0x7fffffffffffffffull) > 0x7ff0000000000000ull) b = 0x7ff8000000000000ull;
    }
    return bits;
}

// On systems within the range where nothing needs scaling, `\` and qreco give
// the bits of the path as first written (sums kept as pairs, no scaling),
// also with zero columns, infinities and NaNs, which take the quotient's
// fallback; beyond that range, wherever the plain path still has room.
TEST_F(Linalg, QRMatchesTheUnscaledPathBitForBit) {
    using namespace morlix::linalg;
    uint64_t seed = 12345;
    int systems = 0;
    struct Band {
        int spread, shift;
    } bands[] = {{0, 0}, {30, 0}, {60, 300}, {60, -300}, {20, 450}, {20, -450}};
    for (const Band &band : bands) {
        for (int trial = 0; trial < 60; trial++) {
            // Real and complex trials alternate. The special cases below test trial / 2, so each
            // one falls on a neighbouring real and complex pair.
            const bool complex = trial % 2;
            // The shift leaves 24 bits, which fit an int without going negative, so m is 1 to 12.
            const int m = 1 + static_cast<int>(seed >> 40) % 12;
            // n is 1 to m, since the factorisation refuses a matrix with more columns than rows.
            const int n = 1 + static_cast<int>((seed >> 20) % m);
            const int nx = 1 + trial % 3;
            Tcl_Obj *a = Spread(m, n, complex, band.spread, band.shift, seed);
            Tcl_Obj *b = Spread(m, nx, complex, band.spread, band.shift, seed);
            double *pa = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, a));
            const int parts = complex ? 2 : 1;
            if (trial / 2 % 10 == 3) {  // a zero column
                // Elements lie row by row, so the last column is at i * n + n - 1, times two for
                // complex data. trial / 2 is 3, 13 or 23 here, which does not coincide with the
                // infinity or NaN cases.
                for (int i = 0; i < m; i++)
                    for (int k = 0; k < parts; k++) pa[(i * n + (n - 1)) * parts + k] = 0.0;
            }
            if (trial / 2 % 15 == 7) pa[0] = INFINITY;
            // The last double of the buffer: the last element, or its imaginary part when complex.
            if (trial / 2 % 15 == 11) pa[parts * m * n - 1] = NAN;
            std::vector<uint64_t> got, want;
            ASSERT_EQ(Run(NumArrayBackslashCmd, {a, b}), TCL_OK);
            // The bits are copied out now because the reference command replaces the interpreter's
            // result.
            got = ResultBits(interp_);
            ASSERT_EQ(Run(ReferenceBackslashCmd, {a, b}), TCL_OK);
            want = ResultBits(interp_);
            EXPECT_EQ(got, want) << "\\ of " << m << "x" << n << " by " << nx << (complex ? " complex" : "")
                                 << ", band " << band.spread << " shift " << band.shift << ", trial " << trial;
            ASSERT_EQ(Run(NumArrayQRecoCmd, {a}), TCL_OK);
            got = ResultBits(interp_);
            ASSERT_EQ(Run(ReferenceQRecoCmd, {a}), TCL_OK);
            want = ResultBits(interp_);
            EXPECT_EQ(got, want) << "qreco of " << m << "x" << n << (complex ? " complex" : "") << ", band "
                                 << band.spread << " shift " << band.shift << ", trial " << trial;
            Tcl_DecrRefCount(a);
            Tcl_DecrRefCount(b);
            systems++;
        }
    }
    // Six bands of sixty trials. The count shows that the loops covered them all.
    EXPECT_EQ(systems, 360);
}

// Factors handed to the exported solve from outside: a decomposition keeps R
// unscaled, and the solve scales the columns of R beyond the range on the
// way.  Column j of the matrix times 2^cj and the right-hand side times 2^kb
// give the ordinary solution's row j times 2^(kb - cj).
TEST_F(Linalg, QRSolveOfFactorsBeyondTheRangeScalesThem) {
    struct Case {
        int c[3], kb;
    } cases[] = {{{1000, 0, -1000}, 0},         {{600, 600, 600}, 0},    {{-1000, -1000, -1000}, -1000},
                 {{1000, -1000, 0}, 0},         {{0, 1020, 0}, 1020},    {{1020, 1020, 1020}, 1020},
                 {{-1020, 0, 1000}, 0},         {{1019, 1019, 1019}, 500}, {{-1019, 500, 1019}, -500},
                 // Row 2 of the answer underflows; rows 0 and 1 must not go with it.
                 {{0, 0, 1019}, -300},          {{0, 1019, 0}, -300}};
    for (bool complex : {false, true}) {
        for (const Case &c : cases) {
            // Restarting the seed gives each case the same a and b, so the cases of one kind
            // differ only in their exponents.
            uint64_t seed = 77;
            // Nonzero parts lie between 2^-2 and 2^3 in size. Shifted by 1020 they stay below
            // 2^1023, and shifted by -1020 they reach 2^-1022, the smallest normal double, so the
            // scaling below rounds nothing.
            Tcl_Obj *a = Spread(5, 3, complex, 2, 0, seed);
            Tcl_Obj *b = Spread(5, 2, complex, 2, 0, seed);
            // Serve as storage of the right shape and type; every element is overwritten below.
            Tcl_Obj *as = Spread(5, 3, complex, 0, 0, seed), *bs = Spread(5, 2, complex, 0, 0, seed);
            const int parts = complex ? 2 : 1;
            const double *pa = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, a));
            const double *pb = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, b));
            double *pas = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, as));
            double *pbs = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, bs));
            // i / parts is the element and its remainder by 3 the column. For complex data i = 7
            // is element 3, so column 0 of row 1.
            for (int i = 0; i < 5 * 3 * parts; i++) pas[i] = std::ldexp(pa[i], c.c[i / parts % 3]);
            for (int i = 0; i < 5 * 2 * parts; i++) pbs[i] = std::ldexp(pb[i], c.kb);
            // The expected answer comes from the ordinary, unshifted system and is moved by the
            // known powers of two afterwards.
            ASSERT_EQ(Run(NumArrayBackslashCmd, {a, b}), TCL_OK);
            Tcl_Obj *want = Tcl_GetObjResult(interp_);
            Tcl_IncrRefCount(want);
            Tcl_Obj *qr, *rdiag;
            // The shifted matrix is factored by the exported function, so the scaling has to
            // happen in the solve that follows.
            ASSERT_EQ((complex ? QRDecompositionColMajC : QRDecompositionColMaj)(interp_, as, &qr, &rdiag),
                      TCL_OK);
            Tcl_IncrRefCount(qr);
            Tcl_IncrRefCount(rdiag);
            ASSERT_EQ((complex ? QRsolveColMajC : QRsolveColMaj)(interp_, qr, rdiag, bs), TCL_OK);
            Tcl_Obj *got = Tcl_GetObjResult(interp_);
            Tcl_IncrRefCount(got);
            for (int k = 0; k < 3; k++)
                for (int j = 0; j < 2; j++) {
                    // Row k moves by kb - c[k]. With c[2] = 1019 and kb = -300 the power is
                    // 2^-1319, below the smallest double, so ldexp returns 0 and w is 0.
                    const cplx w = At(want, k, j) * std::ldexp(1.0, c.kb - c.c[k]);
                    const cplx g = At(got, k, j);
                    // The bound is relative, since the rows differ by hundreds of binary orders.
                    // Where w is 0 the bound is 0 as well, so the test must allow equality and the
                    // solve must return exact zeros there.
                    EXPECT_LE(std::abs(g - w), 1e-14 * std::abs(w))
                        << (complex ? "complex " : "real ") << c.c[0] << " " << c.c[1] << " " << c.c[2] << " by "
                        << c.kb << " (" << k << ", " << j << "): " << g << " for " << w;
                }
            for (Tcl_Obj *o : {a, b, as, bs, want, qr, rdiag, got}) Tcl_DecrRefCount(o);
        }
    }
}

/* ---- LAPACK error hook ---- */

TEST_F(Linalg, XerblaPrintsTheTrimmedNameAndReturns) {
    // The cases fix how the name ends: at a NUL, before trailing blanks, at the passed length or
    // after six characters, whichever comes first. So DGEMQRT loses its T.
    struct Case {
        const char *name;
        size_t len;
        int arg;
        const char *expected;
    } cases[] = {
        {"DGESDD", 6, 3, "On entry to DGESDD parameter number 3 had an illegal value"},
        {"ZGESDD  ", 8, 12, "On entry to ZGESDD parameter number 12 had an illegal value"},
        {"DBD   ", 6, 1, "On entry to DBD parameter number 1 had an illegal value"},
        {"AB\0XYZ", 6, 2, "On entry to AB parameter number 2 had an illegal value"},
        {"DGEMQRT", 7, 5, "On entry to DGEMQR parameter number 5 had an illegal value"},
        // A field shorter than six characters is not read beyond its length.
        {"DOT", 3, 4, "On entry to DOT parameter number 4 had an illegal value"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        int r = xerbla_(c.name, &c.arg, c.len);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        // The return itself is under test, because the LAPACK routine that reported the error has
        // to regain control.
        EXPECT_EQ(r, 0);
    }
}

TEST_F(Linalg, LapackReportsThroughOurHook) {
    // LAPACK's own hook would stop the process; ours prints and returns.
    int m = 2, n = 2, lwork = 100, info = 0, iwork[16];
    double a[4] = {1, 2, 3, 4}, s[2], u[4], vt[4], work[100];
    testing::internal::CaptureStderr();
    // "X" is not a valid job letter, so the first argument is the one reported. The trailing 1 is
    // the length of that string.
    dgesdd_("X", &m, &n, a, &m, s, u, &m, vt, &n, work, &lwork, iwork, &info, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "On entry to DGESDD parameter number 1 had an illegal value");
    // LAPACK sets info to minus the position of the bad argument. Seeing it here shows that the
    // routine returned to its caller after the hook had printed.
    EXPECT_EQ(info, -1);
}

/* ---- SVD through LAPACK ---- */

TEST_F(Linalg, LapackSvdFactorsAreUnitaryAndReproduceTheMatrix) {
    struct Case {
        int m, n;
        bool complex;
    } cases[] = {{1, 1, false}, {3, 3, false}, {5, 2, false}, {2, 5, false}, {1, 7, false},
                 {9, 4, false}, {16, 9, true}, {1, 1, true},  {4, 4, true},  {6, 2, true},
                 {2, 6, true},  {7, 1, true},  {9, 16, true}, {15, 9, true}};
    unsigned seed = 100;
    for (const Case &c : cases) {
        Tcl_Obj *a = Random(c.m, c.n, c.complex, seed++);
        // A workspace that LAPACK found short would show on standard error.
        testing::internal::CaptureStderr();
        int code = Run(NumArraySVDCmd, {a});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(code, TCL_OK) << Tcl_GetStringResult(interp_);
        Tcl_Obj *list = Tcl_GetObjResult(interp_);
        // Holding the list keeps its three elements alive. s, u and vt are borrowed from it and
        // are not released separately.
        Tcl_IncrRefCount(list);
        Tcl_Obj *s, *u, *vt;
        Tcl_ListObjIndex(nullptr, list, 0, &s);
        Tcl_ListObjIndex(nullptr, list, 1, &u);
        Tcl_ListObjIndex(nullptr, list, 2, &vt);
        const int mn = std::min(c.m, c.n);
        const int t = c.complex ? NumArray_TypeComplex : NumArray_TypeDouble;
        const int e = c.complex ? 16 : 8;
        ExpectLayout(s, {mn}, {8}, NumArray_TypeDouble, 1);
        // Both factors are square, m x m and n x n, whatever the shape of the matrix, and both are
        // column-major.
        ExpectLayout(u, {c.m, c.m}, {e, e * c.m}, t, 0);
        ExpectLayout(vt, {c.n, c.n}, {e, e * c.n}, t, 0);
        // Written as k + 1 < mn so that a single singular value makes no comparison.
        for (int k = 0; k + 1 < mn; k++) EXPECT_GE(At(s, k).real(), At(s, k + 1).real());
        EXPECT_GE(At(s, mn - 1).real(), 0.0);
        EXPECT_LT(Orthonormality(u, c.m, c.m), 1e-13);
        // The right singular vectors are the rows of this factor, so its rows are checked rather
        // than its columns.
        EXPECT_LT(Orthonormality(vt, c.n, c.n, true), 1e-13);
        double d = 0;
        for (int i = 0; i < c.m; i++)
            for (int j = 0; j < c.n; j++) {
                cplx x = 0;
                // Only the first min(m, n) columns of U and rows of V^H enter the product. The
                // second factor is already conjugated, so no conj appears here.
                for (int k = 0; k < mn; k++) x += At(u, i, k) * At(s, k).real() * At(vt, k, j);
                d = std::max(d, std::abs(x - At(a, i, j)));
            }
        EXPECT_LT(d, 1e-13) << c.m << "x" << c.n;
        Tcl_DecrRefCount(list);
        Tcl_DecrRefCount(a);
    }
}

/* ---- Own SVD ---- */

TEST_F(Linalg, OwnSvdFactorsReproduceTheMatrix) {
    // No shape has more columns than rows, because the factors are refused for such a matrix.
    const int shapes[][2] = {{1, 1}, {4, 4}, {5, 3}, {6, 1}, {3, 2}, {8, 7}, {12, 5}};
    unsigned seed = 200;
    for (const auto &sh : shapes) {
        const int m = sh[0], n = sh[1];
        Tcl_Obj *a = Random(m, n, false, seed++);
        Tcl_Obj *s = nullptr, *u = nullptr, *v = nullptr;
        ASSERT_EQ(SVDecomposition(interp_, a, &s, &u, &v), TCL_OK) << Tcl_GetStringResult(interp_);
        EXPECT_EQ(s->refCount, 0);
        EXPECT_EQ(u->refCount, 0);
        EXPECT_EQ(v->refCount, 0);
        for (Tcl_Obj *o : {s, u, v}) Tcl_IncrRefCount(o);
        ExpectLayout(s, {n}, {8}, NumArray_TypeDouble, 1);
        // U is the thin m x n factor, and unlike the LAPACK results it is row-major and canonical.
        ExpectLayout(u, {m, n}, {8 * n, 8}, NumArray_TypeDouble, 1);
        ExpectLayout(v, {n, n}, {8 * n, 8}, NumArray_TypeDouble, 1);
        for (int k = 0; k + 1 < n; k++) EXPECT_GE(At(s, k).real(), At(s, k + 1).real());
        EXPECT_GE(At(s, n - 1).real(), 0.0);
        EXPECT_LT(Orthonormality(u, m, n), 1e-13);
        EXPECT_LT(Orthonormality(v, n, n), 1e-13);
        double d = 0;
        for (int i = 0; i < m; i++)
            for (int j = 0; j < n; j++) {
                double x = 0;
                // V comes back untransposed, so element (j, k) is used where the LAPACK test reads
                // (k, j).
                for (int k = 0; k < n; k++) x += At(u, i, k).real() * At(s, k).real() * At(v, j, k).real();
                d = std::max(d, std::abs(x - At(a, i, j).real()));
            }
        EXPECT_LT(d, 1e-13) << m << "x" << n;

        // The values alone, without the factors' work, are the same.
        Tcl_Obj *s2;
        ASSERT_EQ(SVDecomposition(interp_, a, &s2, nullptr, nullptr), TCL_OK);
        Tcl_IncrRefCount(s2);
        // Str regenerates both texts from the stored numbers, so neither side can be an older
        // cached string.
        EXPECT_EQ(Str(s2), Str(s));
        Tcl_DecrRefCount(s2);
        for (Tcl_Obj *o : {s, u, v, a}) Tcl_DecrRefCount(o);
    }
}

TEST_F(Linalg, OwnSvdValuesAgreeWithLapack) {
    const int shapes[][2] = {{3, 3}, {7, 4}, {4, 7}, {1, 5}, {2, 9}, {10, 10}};
    unsigned seed = 300;
    for (const auto &sh : shapes) {
        const int m = sh[0], n = sh[1];
        Tcl_Obj *a = Random(m, n, false, seed++);
        Tcl_Obj *s;
        ASSERT_EQ(SVDecomposition(interp_, a, &s, nullptr, nullptr), TCL_OK);
        Tcl_IncrRefCount(s);
        // The function returns min(m + 1, n) values while LAPACK returns min(m, n). A 4 x 7 matrix
        // gives 5 against 4, a 7 x 4 one gives 4 for both.
        const int p = std::min(m + 1, n), mn = std::min(m, n);
        // Must hold before the loop, which indexes s up to mn - 1.
        ASSERT_EQ(Dim(s, 0), p);
        ASSERT_EQ(Run(NumArraySVDCmd, {a}), TCL_OK);
        Tcl_Obj *lapack;
        // Borrowed from the interpreter's current result, so no command may run while it is in
        // use.
        Tcl_ListObjIndex(nullptr, Tcl_GetObjResult(interp_), 0, &lapack);
        for (int k = 0; k < mn; k++) EXPECT_NEAR(At(s, k).real(), At(lapack, k).real(), 1e-13) << k;
        // A wide matrix gets one extra zero.
        if (m < n) {
            EXPECT_EQ(At(s, p - 1).real(), 0.0);
        }
        Tcl_DecrRefCount(s);
        Tcl_DecrRefCount(a);
    }
}

TEST_F(Linalg, OwnSvdRefusals) {
    struct Case {
        const char *matrix;
        bool factors;
        const char *message;
    } cases[] = {
        {"1 2 3", false, "not a two-dimensional matrix"},
        {"{{1 2}} {{3 4}}", false, "not a two-dimensional matrix"},
        {"{1 2i} {3 4}", false, "Converting real matrix to double failed"},
        {"{1 NaN} {3 4}", false, "matrix contains NaN or infinite elements"},
        {"{1 2} {-Inf 4}", false, "matrix contains NaN or infinite elements"},
        {"{1 2 3} {4 5 6}", true, "U and V need a matrix with at least as many rows as columns"},
    };
    Tcl_Obj *const untouched = reinterpret_cast<Tcl_Obj *>(&cases);
    for (const Case &c : cases) {
        Tcl_Obj *a = Text(c.matrix);
        Tcl_Obj *s = untouched, *u = untouched, *v = untouched;
        // Without factors the null pointers ask for the values alone, which lets these cases reach
        // the checks on shape, type and finiteness. The wide matrix must ask for factors to be
        // refused.
        EXPECT_EQ(SVDecomposition(interp_, a, &s, c.factors ? &u : nullptr, c.factors ? &v : nullptr),
                  TCL_ERROR);
        EXPECT_STREQ(Tcl_GetStringResult(interp_), c.message) << c.matrix;
        EXPECT_EQ(s, untouched);
        EXPECT_EQ(u, untouched);
        EXPECT_EQ(v, untouched);
        Tcl_DecrRefCount(a);
    }
    // Only U asked for on a wide matrix is refused too; S alone is fine.
    Tcl_Obj *a = Text("{1 2 3} {4 5 6}");
    Tcl_Obj *s, *u;
    EXPECT_EQ(SVDecomposition(interp_, a, &s, &u, nullptr), TCL_ERROR);
    ASSERT_EQ(SVDecomposition(interp_, a, &s, nullptr, nullptr), TCL_OK);
    Tcl_IncrRefCount(s);
    // A 2 x 3 matrix gives min(2 + 1, 3) = 3 values.
    EXPECT_EQ(Dim(s, 0), 3);
    Tcl_DecrRefCount(s);
    Tcl_DecrRefCount(a);
}

/* ---- Strided views ---- */

// The same command on a view and on a canonical copy of it (re-read from its
// string form) gives the same result, bit for bit.
TEST_F(Linalg, CommandsReadViewsThroughTheirStrides) {
    Tcl_Obj *m34 = Text("{1.5 -2 3 4} {5 6.25 -7 8} {9 10 11 -12.5}");
    Tcl_Obj *v6 = Text("1.0 2.5 2.0 4.0 3.5 7.0");
    Tcl_Obj *c22 = Text("{1+1i 2} {3 4-2i}");
    // Converts the text to numeric storage first, because the views below are laid over the
    // buffers of these values.
    ASSERT_NE(NumArrayGetInfoFromObj(interp_, m34), nullptr);
    ASSERT_NE(NumArrayGetInfoFromObj(interp_, v6), nullptr);
    ASSERT_NE(NumArrayGetInfoFromObj(interp_, c22), nullptr);
    // Strides and offsets are in bytes. m34 has 32-byte rows, so strides {8, 32} put its element
    // (j, i) at (i, j), and {-32, 8} from offset 64 starts at the last row. Stride -16 from offset
    // 24 reads 4 and then -2; stride 16 from offset 8 in v6 reads 2.5, 4 and 7.
    struct Case {
        const char *what;
        Tcl_ObjCmdProc *proc;
        Tcl_Obj *view;
        Tcl_Obj *other;
        bool viewFirst;
    } cases[] = {
        // The transposed 4 x 3 view, times a 3 x 2 matrix.
        {"transposed * matrix", NumArrayDotCmd, View(m34, {4, 3}, {8, 32}, 0),
         Text("{1 0.5} {2 -1} {0 3}"), true},
        // Rows in reverse order, as the right operand.
        {"matrix * reversed rows", NumArrayDotCmd, View(m34, {3, 4}, {-32, 8}, 64),
         Text("{1 2 3} {4 5 6}"), false},
        // Every second element of a row, reversed, as a vector.
        {"matrix * strided vector", NumArrayDotCmd, View(m34, {2}, {-16}, 24),
         Text("{1 2} {3 4} {5 6}"), false},
        {"outer product of a strided vector", NumArrayDotCmd, View(v6, {3}, {16}, 8),
         Text("{1 2i}"), true},
        {"complex transposed * complex", NumArrayDotCmd, View(c22, {2, 2}, {16, 32}, 0), c22, true},
        {"linreg of reversed x", NumArrayLinRegCmd, View(v6, {3}, {-16}, 32), Text("1.0 2.0 4.0"),
         true},
        {"linreg of strided y", NumArrayLinRegCmd, View(v6, {3}, {16}, 8), Text("0.0 1.0 3.0"),
         false},
        {"least squares with a transposed matrix", NumArrayBackslashCmd, View(m34, {4, 3}, {8, 32}, 0),
         Text("1 2 3 4"), true},
        {"least squares with a reversed rhs", NumArrayBackslashCmd, View(v6, {6}, {-8}, 40),
         Text("{1 1} {1 2} {1 3} {1 4} {1 5} {1 6}"), false},
    };
    for (const Case &c : cases) {
        // View returns a count of zero, and Run's release would otherwise free the view after the
        // first command.
        Tcl_IncrRefCount(c.view);
        Tcl_IncrRefCount(c.other);
        // Str writes the elements out through the strides, and the new value is parsed from that
        // text, so it has the same numbers in default layout.
        Tcl_Obj *copy = Text(Str(c.view));
        auto words = [&](Tcl_Obj *v) {
            return c.viewFirst ? std::vector<Tcl_Obj *>{v, c.other} : std::vector<Tcl_Obj *>{c.other, v};
        };
        ASSERT_EQ(Run(c.proc, words(c.view)), TCL_OK) << c.what << ": " << Tcl_GetStringResult(interp_);
        // Taken as a string now, since the second Run replaces the result.
        std::string fromView = Str(Tcl_GetObjResult(interp_));
        ASSERT_EQ(Run(c.proc, words(copy)), TCL_OK) << c.what;
        EXPECT_EQ(fromView, Str(Tcl_GetObjResult(interp_))) << c.what;
        Tcl_DecrRefCount(copy);
        Tcl_DecrRefCount(c.view);
        Tcl_DecrRefCount(c.other);
    }
    for (Tcl_Obj *o : {m34, v6, c22}) Tcl_DecrRefCount(o);
}

} // namespace
