/*
 * init.cpp --
 *
 *	Package start-up: the value types, the ensemble ::numarray built from
 *	the command table, the parser package, and the binding for client
 *	extensions.
 */

#include "morlixInt.h"

#include <mutex>

extern "C" {
MORLIX_EXPORT const Tcl_ObjType *MorlixNumArrayObjType = nullptr;
MORLIX_EXPORT const Tcl_ObjType *tclListType = nullptr;
MORLIX_EXPORT const Tcl_ObjType *tclDoubleType = nullptr;
MORLIX_EXPORT const Tcl_ObjType *tclIntType = nullptr;
MORLIX_EXPORT Tcl_SetFromAnyProc *listSetFromAny = nullptr;
}

namespace {

struct CmdRow {
    const char *cmdName;
    Tcl_ObjCmdProc *cmdProc;
    const char *internalName;
};

// Subcommand -> procedure, in the order the ensemble's mapping is built.
const CmdRow implementationMap[] = {
    {"create", NumArrayCreateCmd, nullptr},
    {"constfill", NumArrayConstFillCmd, nullptr},
    {"eye", NumArrayEyeCmd, nullptr},
    {"info", NumArrayInfoCmd, "__builtin__info"},
    {"dimensions", NumArrayDimensionsCmd, nullptr},
    {"shape", NumArrayShapeCmd, nullptr},
    {"get", NumArrayGetCmd, nullptr},
    {"set", NumArraySetCmd, "__builtin__set"},
    {"fastcopy", NumArrayFastCopyCmd, nullptr},
    {"fastadd", NumArrayFastAddCmd, nullptr},
    {"linreg", NumArrayLinRegCmd, nullptr},
    {"reshape", NumArrayReshapeCmd, nullptr},
    {"transpose", NumArrayTransposeCmd, nullptr},
    {"adjoint", NumArrayAdjointCmd, nullptr},
    {"slice", NumArraySliceCmd, nullptr},
    {"concat", NumArrayConcatCmd, nullptr},
    {"diag", NumArrayDiagCmd, nullptr},
    {"double", NumArrayConvDoubleCmd, nullptr},
    {"complex", NumArrayConvComplexCmd, nullptr},
    {"abs", NumArrayAbsCmd, nullptr},
    {"sign", NumArraySignCmd, nullptr},
    {"real", NumArrayRealCmd, nullptr},
    {"imag", NumArrayImagCmd, nullptr},
    {"arg", NumArrayArgCmd, nullptr},
    {"conj", NumArrayConjCmd, nullptr},
    {"+", NumArrayPlusCmd, nullptr},
    {".+", NumArrayPlusCmd, nullptr},
    {"-", NumArrayMinusCmd, nullptr},
    {".-", NumArrayMinusCmd, nullptr},
    {".*", NumArrayTimesCmd, nullptr},
    {"./", NumArrayRdivideCmd, nullptr},
    {".\\", NumArrayLdivideCmd, nullptr},
    {".^", NumArrayPowCmd, nullptr},
    {"binarymin", NumArrayMinCmd, nullptr},
    {"binarymax", NumArrayMaxCmd, nullptr},
    {"%", NumArrayReminderCmd, nullptr},
    {">", NumArrayGreaterCmd, nullptr},
    {"<", NumArrayLesserCmd, nullptr},
    {">=", NumArrayGreaterEqualCmd, nullptr},
    {"<=", NumArrayLesserEqualCmd, nullptr},
    {"==", NumArrayEqualCmd, nullptr},
    {"!=", NumArrayUnequalCmd, nullptr},
    {"not", NumArrayNotCmd, nullptr},
    {"&&", NumArrayAndCmd, nullptr},
    {"||", NumArrayOrCmd, nullptr},
    {"*", NumArrayDotCmd, nullptr},
    {"\\", NumArrayBackslashCmd, nullptr},
    {"/", NumArraySlashCmd, nullptr},
    {"^", NumArrayMatrixPowCmd, nullptr},
    {"**", NumArrayMatrixPowCmd, nullptr},
    {"=", NumArraySetAssignCmd, nullptr},
    {"+=", NumArrayPlusAssignCmd, nullptr},
    {".+=", NumArrayPlusAssignCmd, nullptr},
    {"-=", NumArrayMinusAssignCmd, nullptr},
    {".-=", NumArrayMinusAssignCmd, nullptr},
    {".*=", NumArrayTimesAssignCmd, nullptr},
    {"./=", NumArrayRdivideAssignCmd, nullptr},
    {".\\=", NumArrayLdivideAssignCmd, nullptr},
    {".^=", NumArrayPowAssignCmd, nullptr},
    {"neg", NumArrayNegCmd, nullptr},
    {"sin", NumArraySinCmd, nullptr},
    {"cos", NumArrayCosCmd, nullptr},
    {"tan", NumArrayTanCmd, nullptr},
    {"exp", NumArrayExpCmd, nullptr},
    {"log", NumArrayLogCmd, nullptr},
    {"sqrt", NumArraySqrtCmd, nullptr},
    {"sinh", NumArraySinhCmd, nullptr},
    {"cosh", NumArrayCoshCmd, nullptr},
    {"tanh", NumArrayTanhCmd, nullptr},
    {"asin", NumArrayAsinCmd, nullptr},
    {"acos", NumArrayAcosCmd, nullptr},
    {"atan", NumArrayAtanCmd, nullptr},
    {"asinh", NumArrayAsinhCmd, nullptr},
    {"acosh", NumArrayAcoshCmd, nullptr},
    {"atanh", NumArrayAtanhCmd, nullptr},
    {"qreco", NumArrayQRecoCmd, nullptr},
    {"svd1", NumArraySVD1Cmd, nullptr},
    {"svd", NumArraySVDCmd, nullptr},
    {"sum", NumArraySumCmd, nullptr},
    {"axismin", NumArrayAxisMinCmd, nullptr},
    {"axismax", NumArrayAxisMaxCmd, nullptr},
    {"mean", NumArrayMeanCmd, nullptr},
    {"std", NumArrayStdCmd, nullptr},
    {"std1", NumArrayStd1Cmd, nullptr},
    {"all", NumArrayAllCmd, nullptr},
    {"any", NumArrayAnyCmd, nullptr},
    {"fft", NumArrayFFTCmd, nullptr},
    {"ifft", NumArrayIFFTCmd, nullptr},
    {"bcexecute", NumArrayBCExecuteCmd, nullptr},
    {nullptr, nullptr, nullptr},
};

const char kNamespace[] = "::numarray";

/*
 * The process-wide part of start-up: the binding to the host's stub table
 * and the exported type pointers.  Interpreters of other threads may load
 * the package at the same time while commands already read the pointers,
 * so they are written once, under this lock; every later load takes the
 * lock too, which orders those writes before its own commands.
 */
std::mutex gStartLock;
bool gStubsBound = false;  // guarded by gStartLock
bool gTypesSet = false;    // guarded by gStartLock

/* Binds the stub table through the first interpreter; later ones only check the host's version. */
int BindStubsLocked(Tcl_Interp *interp) {
    if (gStubsBound) return Tcl_PkgRequireEx(interp, "Tcl", "8.5", 0, nullptr) ? TCL_OK : TCL_ERROR;
    if (Tcl_InitStubs(interp, "8.5", 0) == nullptr) return TCL_ERROR;
    gStubsBound = true;
    return TCL_OK;
}

int StartProcess(Tcl_Interp *interp) {
    std::lock_guard<std::mutex> hold(gStartLock);
    if (BindStubsLocked(interp) != TCL_OK) return TCL_ERROR;
    if (!gTypesSet) {
        // The readers compare value types against these: they must be set
        // before any command can run (a pure string has a null type).
        tclListType = Tcl_GetObjType("list");
        tclDoubleType = Tcl_GetObjType("double");
        tclIntType = Tcl_GetObjType("int");
        MorlixNumArrayObjType = &NumArrayTclType;
        // The host's type table is process-wide: one registration serves every interpreter.
        Tcl_RegisterObjType(&NumArrayTclType);
        gTypesSet = true;
    }
    return TCL_OK;
}

} // namespace

extern "C" MORLIX_EXPORT int Morlix_Init(Tcl_Interp *interp) {
    if (interp == nullptr) return TCL_ERROR;
    if (StartProcess(interp) != TCL_OK) return TCL_ERROR;
    Tcl_PkgProvideEx(interp, "morlix", "0.1", nullptr);

    Tcl_Namespace *ns = Tcl_CreateNamespace(interp, kNamespace, nullptr, nullptr);
    if (ns == nullptr) {
        ns = Tcl_FindNamespace(interp, kNamespace, nullptr, 0);
        if (ns == nullptr) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("unable to create %s namespace!", kNamespace));
            return TCL_ERROR;
        }
        // The failed creation left its message; the existing namespace serves.
        Tcl_ResetResult(interp);
    }

    Tcl_Command ensemble = Tcl_CreateEnsemble(interp, kNamespace, ns, 0);
    Tcl_Obj *prefix = Tcl_NewStringObj(kNamespace, -1);
    Tcl_IncrRefCount(prefix);
    Tcl_AppendToObj(prefix, "::", 2);
    if (ensemble != nullptr) {
        Tcl_Obj *map = Tcl_NewDictObj();
        for (const CmdRow *row = implementationMap; row->cmdName; row++) {
            Tcl_Obj *key = Tcl_NewStringObj(row->cmdName, -1);
            Tcl_Obj *name = Tcl_DuplicateObj(prefix);
            Tcl_AppendToObj(name, row->internalName ? row->internalName : row->cmdName, -1);
            // The target is read as a command prefix (a list): as a one-element
            // list, names such as ::numarray::.\= keep their backslash.
            Tcl_Obj *target = Tcl_NewListObj(1, &name);
            Tcl_DictObjPut(nullptr, map, key, target);
            if (row->cmdProc) {
                Tcl_CreateObjCommand(interp, Tcl_GetString(name), row->cmdProc, nullptr, nullptr);
            }
        }
        Tcl_SetEnsembleMappingDict(interp, ensemble, map);
    }
    Tcl_DecrRefCount(prefix);

    if (Complex_Init(interp) != TCL_OK) return TCL_ERROR;
    if (Vmparser_Init(interp) != TCL_OK) return TCL_ERROR;
    return TCL_OK;
}

extern "C" MORLIX_EXPORT const char *Morlix_InitStubs(Tcl_Interp *interp, const char *version,
                                                      int exact) {
    // A client may be loaded where the library is mapped (it links against
    // it) but was never started: the stub table is then bound here, so that
    // the refusal can be reported.
    if (interp == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(gStartLock);
    if (BindStubsLocked(interp) != TCL_OK) return nullptr;
    if (Tcl_PkgPresentEx(interp, "morlix", nullptr, 0, nullptr) == nullptr) return nullptr;
    const Tcl_ObjType *type = Tcl_GetObjType("NumArray");
    if (type == nullptr) {
        Tcl_SetResult(interp, const_cast<char *>("the value type NumArray is not registered"), TCL_STATIC);
        return nullptr;
    }
    // Written only when it changes: commands of other threads read it.
    if (MorlixNumArrayObjType != type) MorlixNumArrayObjType = type;
    return "0.1";
}
