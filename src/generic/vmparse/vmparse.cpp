/*
 * vmparse.cpp --
 *
 *	The package "morlix::vmparse": the class command morlix::VMParser and
 *	the parser objects it makes, with the methods destroy, parse and
 *	parset.  Each object owns one engine state; a parse resets it, feeds it
 *	from a channel or a string, runs the start rule and returns the tree.
 */

#include "morlixInt.h"
#include "vmparse/engine.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace morlix {
namespace vmparse {
namespace {

constexpr const char kAssocKey[] = "morlix::vmparser";

/* One per interpreter: the counter behind the default object names. */
struct ParserGlobal {
    int64_t autoNameCounter;
    char autoName[56];
};

const char *const methods[] = {"destroy", "parse", "parset", nullptr};
enum { M_DESTROY, M_PARSE, M_PARSET };

void PARSERgRelease(ClientData cd, Tcl_Interp *interp) { Free(cd); }

/* The last Tcl_Release of a deleted object lands here. */
void FreeParser(char *block) { rde_param_del(reinterpret_cast<RdeParam *>(block)); }

void PARSERdeleteCmd(ClientData cd) {
    RdeParam *p = static_cast<RdeParam *>(cd);
    p->cmd = nullptr;
    p->deleted = true;
    /* A parse in progress (a channel read that ran this deletion) still holds the record. */
    Tcl_EventuallyFree(p, FreeParser);
}

/*
 * One parse with the record held: scripts run by a reflected channel may
 * delete the object, parse with it again or close the channel meanwhile.
 */
int RunParse(RdeParam *p, Tcl_Interp *interp, Tcl_Channel chan, const char *text, int len) {
    Tcl_Preserve(p);
    if (chan) Tcl_RegisterChannel(nullptr, chan);
    p->busy = true;
    p->interp = interp;

    rde_param_reset(p, chan);
    if (len > 0 && !rde_tc_append(p->tc, text, len)) {
        rde_param_abort(p, kRdeNoMemoryMsg);
    } else {
        sym_Program(p);
    }

    bool closed = chan && !Tcl_IsChannelRegistered(interp, chan);
    /* Still busy: closing a channel that the script gave up may run its handlers. */
    if (chan) Tcl_UnregisterChannel(nullptr, chan);
    p->busy = false;
    p->interp = nullptr;

    int code = TCL_ERROR;
    if (p->deleted) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("parser deleted during the parse", -1));
    } else if (closed) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("channel closed during the parse", -1));
    } else if (p->abort) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(p->abort, -1));
    } else {
        code = COMPLETE(p, interp);
    }
    Tcl_Release(p);
    return code;
}

int parser_objcmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    RdeParam *p = static_cast<RdeParam *>(cd);
    if (objc < 2) {
        Tcl_WrongNumArgs(interp, objc, objv, "option ?arg arg ...?");
        return TCL_ERROR;
    }
    int m;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], methods, sizeof(char *), "option", 0, &m) != TCL_OK) {
        return TCL_ERROR;
    }
    switch (m) {
    case M_DESTROY:
        if (objc != 2) {
            Tcl_WrongNumArgs(interp, 2, objv, nullptr);
            return TCL_ERROR;
        }
        if (p->cmd) Tcl_DeleteCommandFromToken(interp, p->cmd);
        return TCL_OK;
    case M_PARSE:
    case M_PARSET: {
        if (objc != 3) {
            Tcl_WrongNumArgs(interp, 2, objv, m == M_PARSE ? "chan" : "text");
            return TCL_ERROR;
        }
        if (p->busy) {
            Tcl_SetObjResult(interp, Tcl_NewStringObj("parser is busy: a parse of this parser is in progress", -1));
            return TCL_ERROR;
        }
        if (m == M_PARSE) {
            Tcl_Channel chan = Tcl_GetChannel(interp, Tcl_GetString(objv[2]), nullptr);
            if (!chan) return TCL_ERROR;
            return RunParse(p, interp, chan, nullptr, 0);
        }
        int len;
        const char *text = Tcl_GetStringFromObj(objv[2], &len);
        if (static_cast<size_t>(len) > kRdeMaxTokenBytes) {
            Tcl_SetObjResult(interp, Tcl_NewStringObj(kRdeTooLargeMsg, -1));
            return TCL_ERROR;
        }
        return RunParse(p, interp, nullptr, text, len);
    }
    default:
        Tcl_Panic("Reached unreachable location (0), in file ../../src/generic/vmparser @line %d", __LINE__);
        return TCL_ERROR;
    }
}

int VMathParserCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 1 && objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "?name?");
        return TCL_ERROR;
    }
    const char *name;
    if (objc == 2) {
        name = Tcl_GetString(objv[1]);
    } else {
        ParserGlobal *pg = static_cast<ParserGlobal *>(Tcl_GetAssocData(interp, kAssocKey, nullptr));
        if (!pg) {
            pg = static_cast<ParserGlobal *>(Alloc(sizeof(ParserGlobal)));
            pg->autoNameCounter = 0;
            pg->autoName[0] = '\0';
            Tcl_SetAssocData(interp, kAssocKey, PARSERgRelease, pg);
        }
        pg->autoNameCounter++;
        std::snprintf(pg->autoName, sizeof(pg->autoName), "VMParser%" PRId64, pg->autoNameCounter);
        name = pg->autoName;
    }

    Tcl_DString fq;
    Tcl_DStringInit(&fq);
    if (!Tcl_StringMatch(name, "::*")) {
        const char *ns = Tcl_GetCurrentNamespace(interp)->fullName;
        Tcl_DStringAppend(&fq, ns, -1);
        if (std::strcmp(ns, "::") != 0) Tcl_DStringAppend(&fq, "::", 2);
    }
    Tcl_DStringAppend(&fq, name, -1);
    const char *qualified = Tcl_DStringValue(&fq);

    Tcl_ResetResult(interp);
    Tcl_CmdInfo info;
    if (Tcl_GetCommandInfo(interp, qualified, &info)) {
        Tcl_AppendResult(interp, "command \"", qualified, "\" already exists", nullptr);
        Tcl_DStringFree(&fq);
        return TCL_ERROR;
    }

    RdeParam *p = rde_param_new(kVmNumStrings, p_string);
    if (!p) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(kRdeNoMemoryMsg, -1));
        Tcl_DStringFree(&fq);
        return TCL_ERROR;
    }
    p->cmd = Tcl_CreateObjCommand(interp, qualified, parser_objcmd, p, PARSERdeleteCmd);
    if (!p->cmd) {
        rde_param_del(p);
        Tcl_AppendResult(interp, "can't create command \"", qualified, "\"", nullptr);
        Tcl_DStringFree(&fq);
        return TCL_ERROR;
    }
    Tcl_DStringResult(interp, &fq);
    return TCL_OK;
}

} // namespace
} // namespace vmparse
} // namespace morlix

extern "C" MORLIX_EXPORT int Vmparser_Init(Tcl_Interp *interp) {
    using namespace morlix::vmparse;
    if (!interp) return TCL_ERROR;
    Tcl_Namespace *ns = Tcl_CreateNamespace(interp, "morlix", nullptr, nullptr);
    if (!ns) {
        ns = Tcl_FindNamespace(interp, "morlix", nullptr, 0);
        if (!ns) {
            Tcl_SetResult(interp, const_cast<char *>("Can't create or find namespace morlix"), TCL_STATIC);
            return TCL_ERROR;
        }
        /* The failed creation left its complaint in the result. */
        Tcl_ResetResult(interp);
    }
    if (!Tcl_CreateObjCommand(interp, "morlix::VMParser", VMathParserCmd, nullptr, nullptr)) {
        Tcl_SetResult(interp, const_cast<char *>("Can't create constructor"), TCL_STATIC);
        return TCL_ERROR;
    }
    Tcl_PkgProvideEx(interp, "morlix::vmparse", "0.1", nullptr);
    return TCL_OK;
}
