/*
 * morlix.h --
 *
 *	Public C interface of the morlix extension: numeric n-dimensional arrays
 *	(int64, double, complex) as Tcl values, their storage and iteration, the
 *	"complex" value type and its scalar functions, and the numerical
 *	routines that other extensions may call.
 *
 *	A client extension includes this header, calls Tcl_InitStubs and then
 *	Morlix_InitStubs (after `package require morlix` has loaded the library
 *	into the same interpreter), and links against libmorlix.
 */

#ifndef MORLIX_H
#define MORLIX_H

#include <tcl.h>
#include <stdint.h>

#ifdef BUILD_morlix
#  define MORLIX_EXPORT __attribute__((visibility("default")))
#else
#  define MORLIX_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Element types ---- */

typedef int NumArrayType;
enum {
    NumArray_TypeInt = 0,	/* NaWideInt */
    NumArray_TypeDouble = 1,	/* double */
    NumArray_TypeComplex = 2	/* NumArray_Complex */
};

typedef int64_t NaWideInt;

typedef struct NumArray_Complex {
    double re;
    double im;
} NumArray_Complex;

/* A tagged scalar; type is -1 for an element of unknown type. */
typedef struct NumArrayValue {
    NumArrayType type;
    union {
	NaWideInt intValue;
	double doubleValue;
	NumArray_Complex complexValue;
    };
} NumArrayValue;

/* ---- Layout and storage ---- */

/*
 * The layout of one array value.  Element (i0, ..., in) lives at
 * data + offset + i0*pitches[0] + ... + in*pitches[n] (byte strides, may be
 * negative).  Each array value owns exactly one record.
 */
typedef struct NumArrayInfo {
    NumArrayType type;
    int nDim;
    int bufsize;		/* bytes of the storage made with a fresh layout */
    int offset;			/* bytes from the storage start to element [0,...,0] */
    int canonical;		/* 1: dense row-major at offset 0 */
    int *dims;
    int *pitches;
} NumArrayInfo;

/* Reference-counted element storage, shared by views. */
typedef struct NumArraySharedBuffer {
    int refcount;
    char *data;
} NumArraySharedBuffer;

/* ---- Iteration ---- */

typedef struct NumArrayIteratorLevel {
    int counter;
    int pitch;
    int dim;
} NumArrayIteratorLevel;

typedef struct NumArrayIterator {
    char *ptr;
    int finished;
    int nLevels;
    NumArrayIteratorLevel *levels;	/* nLevels + 1 records, the last a sentinel */
    NumArrayType type;
    char *baseptr;
} NumArrayIterator;

/* Direct addressing of arrays of at most three axes. */
typedef struct NumArrayIndex {
    int pitches[3];
    char *baseptr;
} NumArrayIndex;

/* ---- Exported data ---- */

extern MORLIX_EXPORT const Tcl_ObjType NumArrayTclType;
extern MORLIX_EXPORT const Tcl_ObjType ComplexTclType;
extern MORLIX_EXPORT const Tcl_ObjType *MorlixNumArrayObjType;
extern MORLIX_EXPORT const Tcl_ObjType *tclListType;
extern MORLIX_EXPORT const Tcl_ObjType *tclDoubleType;
extern MORLIX_EXPORT const Tcl_ObjType *tclIntType;
extern MORLIX_EXPORT Tcl_SetFromAnyProc *listSetFromAny;
extern MORLIX_EXPORT const char *NumArray_typename[4];

/* ---- Package ---- */

MORLIX_EXPORT int Morlix_Init(Tcl_Interp *interp);
/*
 * Binds MorlixNumArrayObjType; returns "0.1", or NULL with a message in interp
 * when the package was not loaded into interp (or the type is not registered).
 */
MORLIX_EXPORT const char *Morlix_InitStubs(Tcl_Interp *interp, const char *version, int exact);
MORLIX_EXPORT int Vmparser_Init(Tcl_Interp *interp);

/* ---- Element types, layouts, storage, values ---- */

MORLIX_EXPORT int NumArray_UpcastType(NumArrayType type);
MORLIX_EXPORT int NumArray_UpcastCommonType(NumArrayType a, NumArrayType b);
MORLIX_EXPORT int NumArrayType_SizeOf(NumArrayType type);

/*
 * The layout constructors return NULL when the byte size of the shape would
 * exceed 2147483647 bytes (the 32-bit fields of the record cannot hold it).
 */
MORLIX_EXPORT NumArrayInfo *CreateNumArrayInfo(int nDim, const int *dims, NumArrayType type);
MORLIX_EXPORT NumArrayInfo *CreateNumArrayInfoColMaj(int nDim, const int *dims, NumArrayType type);
MORLIX_EXPORT NumArrayInfo *DupNumArrayInfo(const NumArrayInfo *info);
MORLIX_EXPORT void DeleteNumArrayInfo(NumArrayInfo *info);

/* Returns NULL when the storage cannot be allocated. */
MORLIX_EXPORT NumArraySharedBuffer *NumArrayNewSharedBuffer(int size);
MORLIX_EXPORT char *NumArrayGetPtrFromSharedBuffer(NumArraySharedBuffer *sharedbuf);
MORLIX_EXPORT void NumArraySharedBufferIncrRefcount(NumArraySharedBuffer *sharedbuf);
MORLIX_EXPORT void NumArraySharedBufferDecrRefcount(NumArraySharedBuffer *sharedbuf);
MORLIX_EXPORT int NumArrayIsShared(NumArraySharedBuffer *sharedbuf);

MORLIX_EXPORT void NumArraySetInternalRep(Tcl_Obj *naObj, NumArraySharedBuffer *sharedbuf,
	NumArrayInfo *info);
MORLIX_EXPORT NumArrayInfo *NumArrayGetInfoFromObj(Tcl_Interp *interp, Tcl_Obj *naObj);
MORLIX_EXPORT NumArraySharedBuffer *NumArrayGetSharedBufferFromObj(Tcl_Interp *interp,
	Tcl_Obj *naObj);
MORLIX_EXPORT char *NumArrayGetPtrFromObj(Tcl_Interp *interp, Tcl_Obj *naObj);
MORLIX_EXPORT int NumArrayGetScalarValueFromObj(Tcl_Interp *interp, Tcl_Obj *naObj,
	NumArrayValue *value);
/* Return NULL when the shape is too large or the storage cannot be allocated. */
MORLIX_EXPORT Tcl_Obj *NumArrayNewMatrix(NumArrayType type, int m, int n);
MORLIX_EXPORT Tcl_Obj *NumArrayNewVector(NumArrayType type, int m);
MORLIX_EXPORT Tcl_Obj *NumArrayNewMatrixColMaj(NumArrayType type, int m, int n);
MORLIX_EXPORT void NumArrayIncrRefcount(Tcl_Obj *naObj);
MORLIX_EXPORT void NumArrayDecrRefcount(Tcl_Obj *naObj);

/* ---- Iterators and direct indexing ---- */

MORLIX_EXPORT void NumArrayIteratorInit(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
	NumArrayIterator *it);
MORLIX_EXPORT int NumArrayIteratorInitObj(Tcl_Interp *interp, Tcl_Obj *naObj,
	NumArrayIterator *it);
MORLIX_EXPORT void NumArrayIteratorInitColMaj(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
	NumArrayIterator *it);
MORLIX_EXPORT void NumArrayIteratorFree(NumArrayIterator *it);
MORLIX_EXPORT void NumArrayIteratorReset(NumArrayIterator *it);
MORLIX_EXPORT char *NumArrayIteratorAdvance(NumArrayIterator *it);
MORLIX_EXPORT char *NumArrayIteratorAdvanceRow(NumArrayIterator *it);
MORLIX_EXPORT int NumArrayIteratorFinished(NumArrayIterator *it);
MORLIX_EXPORT int NumArrayIteratorRowLength(NumArrayIterator *it);
MORLIX_EXPORT int NumArrayIteratorRowPitch(NumArrayIterator *it);
MORLIX_EXPORT int NumArrayIteratorRowPitchTyped(NumArrayIterator *it);
MORLIX_EXPORT char *NumArrayIteratorDeRefPtr(NumArrayIterator *it);
MORLIX_EXPORT NaWideInt NumArrayIteratorDeRefInt(NumArrayIterator *it);
MORLIX_EXPORT double NumArrayIteratorDeRefDouble(NumArrayIterator *it);
MORLIX_EXPORT NumArray_Complex NumArrayIteratorDeRefComplex(NumArrayIterator *it);
MORLIX_EXPORT NumArrayValue NumArrayIteratorDeRefValue(NumArrayIterator *it);

MORLIX_EXPORT int NumArrayIndexInit(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
	NumArrayIndex *ind);
MORLIX_EXPORT int NumArrayIndexInitObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayIndex *ind);
MORLIX_EXPORT char *NumArrayIndex1DGetPtr(NumArrayIndex *ind, int i);
MORLIX_EXPORT char *NumArrayIndex2DGetPtr(NumArrayIndex *ind, int i, int j);
MORLIX_EXPORT char *NumArrayIndex3DGetPtr(NumArrayIndex *ind, int i, int j, int k);

/* ---- Slicing and shapes ---- */

MORLIX_EXPORT int NumArrayInfoSlice(Tcl_Interp *interp, NumArrayInfo *info, Tcl_Obj *slicelist,
	NumArrayInfo **sliceinfo);
MORLIX_EXPORT int NumArrayInfoSlice1Axis(Tcl_Interp *interp, NumArrayInfo *info, int axis,
	int start, int stop, int incr);
MORLIX_EXPORT int NumArrayStripSingletonDimensions(NumArrayInfo *info);
MORLIX_EXPORT int NumArrayCompatibleDimensions(NumArrayInfo *info1, NumArrayInfo *info2);

/* ---- Copy, conversion, copy-on-write ---- */

MORLIX_EXPORT int NumArrayCopy(NumArrayInfo *srcinfo, NumArraySharedBuffer *srcbuf,
	NumArrayInfo *destinfo, NumArraySharedBuffer *destbuf);
MORLIX_EXPORT int NumArraySetValue(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
	NumArrayValue value);
MORLIX_EXPORT int NumArrayObjCopy(Tcl_Interp *interp, Tcl_Obj *srcObj, Tcl_Obj *destObj);
MORLIX_EXPORT int NumArrayConvertToType(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayType type,
	Tcl_Obj **dest);
/*
 * The copy-on-write helpers return 0, or 1 when the private copy could not be
 * allocated (the value is then left as it was).
 */
MORLIX_EXPORT int NumArrayUnshareBuffer(Tcl_Obj *naObj);
MORLIX_EXPORT int NumArrayEnsureWriteable(Tcl_Obj *naObj);
MORLIX_EXPORT int NumArrayEnsureContiguous(Tcl_Obj *naObj);

/* ---- The "complex" value type and complex scalar functions ---- */

MORLIX_EXPORT int Complex_Init(Tcl_Interp *interp);
MORLIX_EXPORT Tcl_Obj *NumArray_NewComplexObj(NumArray_Complex c);
MORLIX_EXPORT int NumArray_GetComplexFromObj(Tcl_Interp *interp, Tcl_Obj *cplxObj,
	NumArray_Complex *value);
MORLIX_EXPORT int NumArray_ParseComplex(Tcl_Interp *interp, const char *s, NumArray_Complex *value);
/* buf must hold at least NUMARRAY_COMPLEX_SPACE bytes. */
#define NUMARRAY_COMPLEX_SPACE 56
MORLIX_EXPORT void NumArray_PrintComplex(char *buf, NumArray_Complex c);

MORLIX_EXPORT NumArray_Complex NumArray_ComplexExp(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexLog(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexPow(NumArray_Complex z, NumArray_Complex w);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexSin(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexCos(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexTan(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexSinh(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexCosh(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexTanh(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexAsin(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexAcos(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexAtan(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexAsinh(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexAcosh(NumArray_Complex z);
MORLIX_EXPORT NumArray_Complex NumArray_ComplexAtanh(NumArray_Complex z);

/* ---- Binary element loops ---- */

/*
 * The loop of one binary operator for one (left, right) pair of element
 * types.  Both operands already hold the "NumArray" representation.  Returns
 * TCL_OK with a new array value (reference count 0) in *resultPtr, or
 * TCL_ERROR with the interpreter result set and *resultPtr not written.
 */
typedef int (NumArrayBinaryLoopProc)(Tcl_Interp *interp, Tcl_Obj *naObj1, Tcl_Obj *naObj2,
	Tcl_Obj **resultPtr);

/*
 * The in-place loop of one assignment operator for one (target, value) pair
 * of element types: updates the elements of the view info over sharedbuf
 * (the variable's storage) with the value naObj, which already holds the
 * "NumArray" representation.  Returns TCL_OK, or TCL_ERROR with the
 * interpreter result set.
 */
typedef int (NumArrayAssignLoopProc)(Tcl_Interp *interp, NumArraySharedBuffer *sharedbuf,
	NumArrayInfo *info, Tcl_Obj *naObj);

/* ---- Command procedures ---- */

#define MORLIX_CMD(name) \
    MORLIX_EXPORT int name(ClientData dummy, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])

/* construction and element access */
MORLIX_CMD(NumArrayCreateCmd);
MORLIX_CMD(NumArrayConstFillCmd);
MORLIX_CMD(NumArrayEyeCmd);
MORLIX_CMD(NumArrayInfoCmd);
MORLIX_CMD(NumArrayDimensionsCmd);
MORLIX_CMD(NumArrayShapeCmd);
MORLIX_CMD(NumArrayGetCmd);
MORLIX_CMD(NumArraySetCmd);
MORLIX_CMD(NumArrayFastCopyCmd);
MORLIX_CMD(NumArrayFastAddCmd);

/* layout */
MORLIX_CMD(NumArrayReshapeCmd);
MORLIX_CMD(NumArrayTransposeCmd);
MORLIX_CMD(NumArrayAdjointCmd);
MORLIX_CMD(NumArraySliceCmd);
MORLIX_CMD(NumArrayConcatCmd);
MORLIX_CMD(NumArrayDiagCmd);
/* The diagonal of diag: a new value (reference count 0), or the operand itself. */
MORLIX_EXPORT int NumArrayDiagMatrix(Tcl_Interp *interp, Tcl_Obj *naObj, int index, Tcl_Obj **result);

/* element-wise binary operators */
MORLIX_CMD(NumArrayPlusCmd);
MORLIX_CMD(NumArrayMinusCmd);
MORLIX_CMD(NumArrayTimesCmd);
MORLIX_CMD(NumArrayRdivideCmd);
MORLIX_CMD(NumArrayLdivideCmd);
MORLIX_CMD(NumArrayPowCmd);
MORLIX_CMD(NumArrayMinCmd);
MORLIX_CMD(NumArrayMaxCmd);
MORLIX_CMD(NumArrayReminderCmd);
MORLIX_CMD(NumArrayGreaterCmd);
MORLIX_CMD(NumArrayLesserCmd);
MORLIX_CMD(NumArrayGreaterEqualCmd);
MORLIX_CMD(NumArrayLesserEqualCmd);
MORLIX_CMD(NumArrayEqualCmd);
MORLIX_CMD(NumArrayUnequalCmd);
MORLIX_CMD(NumArrayAndCmd);
MORLIX_CMD(NumArrayOrCmd);

/* assignment operators: numarrayvar ?slicelist? numarray */
MORLIX_CMD(NumArraySetAssignCmd);
MORLIX_CMD(NumArrayPlusAssignCmd);
MORLIX_CMD(NumArrayMinusAssignCmd);
MORLIX_CMD(NumArrayTimesAssignCmd);
MORLIX_CMD(NumArrayRdivideAssignCmd);
MORLIX_CMD(NumArrayLdivideAssignCmd);
MORLIX_CMD(NumArrayPowAssignCmd);

/* Fourier transform */
MORLIX_CMD(NumArrayFFTCmd);
MORLIX_CMD(NumArrayIFFTCmd);

/* ---- Unary functions, reductions, bytecode ---- */

/* unary functions */
MORLIX_CMD(NumArrayNegCmd);
MORLIX_CMD(NumArrayNotCmd);
MORLIX_CMD(NumArrayConvDoubleCmd);
MORLIX_CMD(NumArrayConvComplexCmd);
MORLIX_CMD(NumArrayAbsCmd);
MORLIX_CMD(NumArraySignCmd);
MORLIX_CMD(NumArrayRealCmd);
MORLIX_CMD(NumArrayImagCmd);
MORLIX_CMD(NumArrayArgCmd);
MORLIX_CMD(NumArrayConjCmd);
MORLIX_CMD(NumArraySqrtCmd);
MORLIX_CMD(NumArrayExpCmd);
MORLIX_CMD(NumArrayLogCmd);
MORLIX_CMD(NumArraySinCmd);
MORLIX_CMD(NumArrayCosCmd);
MORLIX_CMD(NumArrayTanCmd);
MORLIX_CMD(NumArraySinhCmd);
MORLIX_CMD(NumArrayCoshCmd);
MORLIX_CMD(NumArrayTanhCmd);
MORLIX_CMD(NumArrayAsinCmd);
MORLIX_CMD(NumArrayAcosCmd);
MORLIX_CMD(NumArrayAtanCmd);
MORLIX_CMD(NumArrayAsinhCmd);
MORLIX_CMD(NumArrayAcoshCmd);
MORLIX_CMD(NumArrayAtanhCmd);

/* reductions along an axis */
MORLIX_CMD(NumArraySumCmd);
MORLIX_CMD(NumArrayMeanCmd);
MORLIX_CMD(NumArrayStdCmd);
MORLIX_CMD(NumArrayStd1Cmd);
MORLIX_CMD(NumArrayAxisMinCmd);
MORLIX_CMD(NumArrayAxisMaxCmd);
MORLIX_CMD(NumArrayAllCmd);
MORLIX_CMD(NumArrayAnyCmd);

/*
 * One 4-byte instruction of the element-wise bytecode of bcexecute, over
 * double registers: reg[dst] = reg[a] op reg[b].  Register 0 receives each
 * element's result, registers 1 to n hold the current elements of the n
 * operands.  op: 1 add, 2 subtract, 3 multiply, 4 divide, 5 negate a (b is
 * not used), 6 raise a to the power b.
 */
typedef struct NumArrayBCInstruction {
    unsigned char op;
    unsigned char dst;
    unsigned char a;
    unsigned char b;
} NumArrayBCInstruction;

MORLIX_CMD(NumArrayBCExecuteCmd);
/* ---- end Unary functions, reductions, bytecode ---- */

/* ---- Linear algebra ---- */

MORLIX_CMD(NumArrayDotCmd);		/* * */
MORLIX_CMD(NumArraySlashCmd);		/* / */
MORLIX_CMD(NumArrayMatrixPowCmd);	/* ^ and ** */
MORLIX_CMD(NumArrayBackslashCmd);	/* \ */
MORLIX_CMD(NumArrayQRecoCmd);
MORLIX_CMD(NumArraySVDCmd);
MORLIX_CMD(NumArraySVD1Cmd);
MORLIX_CMD(NumArrayLinRegCmd);

/*
 * Householder QR of an m x n matrix, m >= n (C: complex arithmetic).  On
 * success *qr receives the column-major m x n factor (Householder vectors on
 * and below the diagonal, R above it) and *rdiag the n diagonal elements of
 * R; both are new values with reference count 0 that belong to the caller.
 */
MORLIX_EXPORT int QRDecompositionColMaj(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr,
	Tcl_Obj **rdiag);
MORLIX_EXPORT int QRDecompositionColMajC(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr,
	Tcl_Obj **rdiag);
/*
 * Least-squares solution of A X = rhs from the factors of A; the solution
 * (column-major, n rows shown of the m it keeps) becomes the interpreter
 * result.  Factors of another shape or layout are refused.
 */
MORLIX_EXPORT int QRsolveColMaj(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs);
MORLIX_EXPORT int QRsolveColMajC(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs);
/*
 * Singular values of a real m x n matrix in descending order (min(m+1, n)
 * of them, the last an extra 0 when m < n), and on request the factors
 * U (m x n) and V (n x n) with A = U diag(S) V^T; U and V need m >= n.
 * The values handed back are new, with reference count 0.
 */
MORLIX_EXPORT int SVDecomposition(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **s, Tcl_Obj **u,
	Tcl_Obj **v);

/* ---- end Linear algebra ---- */

/* ---- Fourier transform ---- */

/*
 * A plan for one length and direction, in one block from malloc: the radix
 * list of the planned length and every twiddle factor of every stage. A
 * length with a prime factor above 53 is planned for the padded power-of-two
 * length of Bluestein's chirp-z transform. One execution at a time: a chirp-z
 * run changes the plan and restores it before it returns.
 */
typedef struct fft_plan {
    int n;			/* requested length */
    int sign;			/* +1: exp(-2 pi i jk/n); -1: exp(+2 pi i jk/n), unscaled */
    int factors[64];		/* radix list of the planned length */
    int nfactors;		/* entries of factors in use */
    int bluestein;		/* 1 for a chirp-z plan */
    NumArray_Complex twiddles[1];	/* the block holds one slot per element of
				 * the planned length */
} fft_plan;

/* Returns NULL for n < 1, a sign other than +1 or -1, a padded length beyond
 * 32 bits, or a failed allocation. */
MORLIX_EXPORT fft_plan *fft_init(int n, int sign);
/* out[k] = sum of in[j] exp(-2 pi i sign jk/n) over j < n; out must not
 * overlap in. A chirp-z plan takes work storage from malloc; when that fails,
 * out and the plan are left as they were. */
MORLIX_EXPORT void fft_exec(fft_plan *plan, const NumArray_Complex *in, NumArray_Complex *out);
MORLIX_EXPORT void free_fft(fft_plan *plan);

/* ---- end Fourier transform ---- */

#ifdef __cplusplus
}
#endif

#endif /* MORLIX_H */
