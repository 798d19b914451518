/*
 * construct.cpp --
 *
 *	Construction, inspection and element access commands.
 */

#include "morlixInt.h"

using namespace morlix;

extern "C" {

MORLIX_EXPORT int NumArrayCreateCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_SetResult(interp, const_cast<char *>("numarray create <valuelist>"), TCL_STATIC);
        return TCL_ERROR;
    }
    if (Tcl_ConvertToType(interp, objv[1], &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, objv[1]);
    return TCL_OK;
}

static Tcl_Obj *IntList(int n, const int *v) {
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int i = 0; i < n; i++) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(v[i]));
    return list;
}

MORLIX_EXPORT int NumArrayInfoCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "<numarray>");
        return TCL_ERROR;
    }
    if (Tcl_ConvertToType(interp, objv[1], &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *info = InfoOf(objv[1]);
    Tcl_Obj *dict = Tcl_NewDictObj();
    auto put = [&](const char *key, Tcl_Obj *value) {
        Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
    };
    put("dimensions", IntList(info->nDim, info->dims));
    put("offset", Tcl_NewIntObj(info->offset));
    put("pitches", IntList(info->nDim, info->pitches));
    put("canonical", Tcl_NewIntObj(info->canonical ? 1 : 0));
    put("bufsize", Tcl_NewIntObj(info->bufsize));
    put("refcount", Tcl_NewIntObj(BufferOf(objv[1])->refcount));
    put("type", Tcl_NewIntObj(info->type));
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayShapeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray");
        return TCL_ERROR;
    }
    if (Tcl_ConvertToType(interp, objv[1], &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *info = InfoOf(objv[1]);
    Tcl_SetObjResult(interp, IntList(info->nDim, info->dims));
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayDimensionsCmd(ClientData, Tcl_Interp *interp, int objc,
                                        Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray");
        return TCL_ERROR;
    }
    if (Tcl_ConvertToType(interp, objv[1], &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(InfoOf(objv[1])->nDim));
    return TCL_OK;
}

} // extern "C"
