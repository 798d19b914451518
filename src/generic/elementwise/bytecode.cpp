/*
 * bytecode.cpp --
 *
 *	bcexecute: a register machine that runs a straight-line program of
 *	double arithmetic once per element over one or more double arrays of
 *	compatible shape (scalar operands broadcast) and returns the array of
 *	the per-element results.
 */

#include "unary_kernels.h"

#include <cmath>

using namespace morlix;
using namespace morlix::elementwise;

namespace {

enum BCOp : unsigned char {
    kAdd = 1,
    kSubtract = 2,
    kMultiply = 3,
    kDivide = 4,
    kNegate = 5,
    kPower = 6,
};

inline void SetStatic(Tcl_Interp *interp, const char *msg) {
    Tcl_SetResult(interp, const_cast<char *>(msg), TCL_STATIC);
}

/* Iterators over the operands, released on every path. */
class OperandWalk {
  public:
    explicit OperandWalk(size_t n) : its_(n), strides_(n), ptrs_(n) {}
    OperandWalk(const OperandWalk &) = delete;
    OperandWalk &operator=(const OperandWalk &) = delete;
    ~OperandWalk() {
        for (size_t i = 0; i < live_; i++) NumArrayIteratorFree(&its_[i]);
    }
    bool ok() const { return its_.get() && strides_.get() && ptrs_.get(); }
    void add(NumArrayInfo *info, NumArraySharedBuffer *buf) {
        NumArrayIteratorInit(info, buf, &its_[live_]);
        // A scalar operand has row stride 0 and stays on its one element: the broadcast.
        strides_[live_] = NumArrayIteratorRowPitch(&its_[live_]);
        ptrs_[live_] = NumArrayIteratorDeRefPtr(&its_[live_]);
        live_++;
    }
    /* Row length of the first operand that moves along the rows; 1 when none does. */
    int rowLength() const {
        for (size_t i = 0; i < live_; i++) {
            if (strides_[i] != 0) return NumArrayIteratorRowLength(&its_[i]);
        }
        return 1;
    }
    double load(size_t i, int j) const {
        double v;
        memcpy(&v, ptrs_[i] + static_cast<ptrdiff_t>(j) * strides_[i], sizeof v);
        return v;
    }
    /* Steps the moving operands to their next rows; false when one has none left. */
    bool nextRow() {
        bool more = true;
        for (size_t i = 0; i < live_; i++) {
            if (strides_[i] == 0) continue;
            ptrs_[i] = NumArrayIteratorAdvanceRow(&its_[i]);
            if (ptrs_[i] == nullptr) more = false;
        }
        return more;
    }
    size_t size() const { return live_; }
  private:
    AttemptArray<NumArrayIterator> its_;
    AttemptArray<ptrdiff_t> strides_;
    AttemptArray<char *> ptrs_;
    size_t live_ = 0;
};

/* Runs the program once; every register it names lies inside the file (checked before). */
inline void RunProgram(const NumArrayBCInstruction *code, size_t nCode, double *reg) {
    for (size_t k = 0; k < nCode; k++) {
        const NumArrayBCInstruction &in = code[k];
        switch (in.op) {
        case kAdd: reg[in.dst] = reg[in.a] + reg[in.b]; break;
        case kSubtract: reg[in.dst] = reg[in.a] - reg[in.b]; break;
        case kMultiply: reg[in.dst] = reg[in.a] * reg[in.b]; break;
        case kDivide: reg[in.dst] = reg[in.a] / reg[in.b]; break;
        case kNegate: reg[in.dst] = -reg[in.a]; break;
        case kPower: reg[in.dst] = std::pow(reg[in.a], reg[in.b]); break;
        default: break;	// refused before the run
        }
    }
}

} // namespace

extern "C" MORLIX_CMD(NumArrayBCExecuteCmd) {
    if (objc <= 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "bytecode reduction numarray ?numarray ...?");
        return TCL_ERROR;
    }
    const size_t nOperands = static_cast<size_t>(objc) - 3;

    int nBytes = 0;
    const unsigned char *bytes = Tcl_GetByteArrayFromObj(objv[1], &nBytes);
    if (nBytes <= 0) {
        SetStatic(interp, "NOP bytecode");
        return TCL_ERROR;
    }
    // A private copy: reading the other words may convert this one (the
    // same value may stand as the reduction or as an operand too).
    AttemptArray<unsigned char> code(static_cast<size_t>(nBytes));
    if (code.get() == nullptr) {
        SetStatic(interp, kNoMemoryMsg);
        return TCL_ERROR;
    }
    memcpy(code.get(), bytes, static_cast<size_t>(nBytes));
    bytes = nullptr;

    int reductionLength = 0;
    if (Tcl_ListObjLength(interp, objv[2], &reductionLength) != TCL_OK) return TCL_ERROR;
    if (reductionLength != 0) {
        SetStatic(interp, "Reduction not implemented");
        return TCL_ERROR;
    }

    // Shapes: the non-scalar operand with the most axes (the first of them)
    // gives the result's.  Layouts are taken only once every word holds its
    // array: converting one word may convert another away (the same value
    // may stand inside a later operand's list).
    Tcl_Obj *const *operands = objv + 3;
    if (ConvertAll(interp, objc - 3, operands) != TCL_OK) return TCL_ERROR;
    NumArrayInfo *ref = nullptr;
    for (size_t i = 0; i < nOperands; i++) {
        NumArrayInfo *info = InfoOf(operands[i]);
        if (IsScalar(info)) continue;
        if (ref == nullptr) {
            ref = info;
        } else if (!NumArrayCompatibleDimensions(ref, info)) {
            SetStatic(interp, "Incompatible operands");
            return TCL_ERROR;
        } else if (info->nDim > ref->nDim) {
            ref = info;
        }
    }
    for (size_t i = 0; i < nOperands; i++) {
        if (InfoOf(operands[i])->type != NumArray_TypeDouble) {
            SetStatic(interp, "Only doubles are implemented");
            return TCL_ERROR;
        }
    }
    if (nBytes % 4 != 0) {
        SetStatic(interp, "Error in bytecode, length % 4 != 0");
        return TCL_ERROR;
    }

    // Every operand a scalar: the result is one element.
    static const int kOneElement[1] = {1};
    const int nDim = ref ? ref->nDim : 1;
    const int *dims = ref ? ref->dims : kOneElement;
    int64_t total = 1;
    for (int i = 0; i < nDim; i++) total *= dims[i];

    const NumArrayBCInstruction *program = reinterpret_cast<const NumArrayBCInstruction *>(code.get());
    const size_t nCode = static_cast<size_t>(nBytes) / 4;
    size_t highest = 0;
    bool valid = true;
    for (size_t k = 0; k < nCode; k++) {
        const NumArrayBCInstruction &in = program[k];
        size_t r = in.dst;
        if (in.a > r) r = in.a;
        if (in.b > r) r = in.b;
        if (r > highest) highest = r;
        if (in.op < kAdd || in.op > kPower) valid = false;
    }
    // An invalid instruction is met during the first element; without elements it never runs.
    if (!valid && total > 0) {
        SetStatic(interp, "Error in bytecode, unknown instruction");
        return TCL_ERROR;
    }
    // Registers 0 .. highest named by the program and 1 .. n of the operands all exist.
    const size_t nRegs = (highest > nOperands ? highest : nOperands) + 1;
    AttemptArray<double> reg(nRegs);
    OperandWalk walk(nOperands);
    if (reg.get() == nullptr || !walk.ok()) {
        SetStatic(interp, kNoMemoryMsg);
        return TCL_ERROR;
    }
    // Registers keep their values from one element to the next; they start at 0.0.
    for (size_t r = 0; r < nRegs; r++) reg[r] = 0.0;

    Tcl_Obj *result = NewArrayObj(interp, nDim, dims, NumArray_TypeDouble);
    if (result == nullptr) return TCL_ERROR;
    ObjRef resultRef(result);
    double *out = reinterpret_cast<double *>(BufferOf(result)->data);

    for (size_t i = 0; i < nOperands; i++) walk.add(InfoOf(operands[i]), BufferOf(operands[i]));
    const int width = walk.rowLength();
    for (int64_t c = 0; c < total;) {
        for (int j = 0; j < width; j++, c++) {
            for (size_t i = 0; i < nOperands; i++) reg[i + 1] = walk.load(i, j);
            RunProgram(program, nCode, reg.get());
            *out++ = reg[0];
        }
        if (!walk.nextRow()) break;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}
