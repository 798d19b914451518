// The assignment operators called from C with words that are the variable's
// own value while only the variable counts it: a script cannot make such a
// call (its words are counted), an extension can.  Reading the slice list or
// the value must not convert the array away under the loop, and the loop
// must not read elements it has already written.
#include "fixture.h"

#include <string>

namespace {

class AssignAliases : public MorlixTest {
  protected:
    // Stores a fresh value in the variable a; the variable holds the only count.
    Tcl_Obj *SetA(const char *text) {
        Tcl_Obj *v = Tcl_NewStringObj(text, -1);
        EXPECT_EQ(Tcl_ObjSetVar2(interp_, name_, nullptr, v, TCL_GLOBAL_ONLY), v);
        EXPECT_EQ(v->refCount, 1);
        return v;
    }
    // Calls proc with the words a, then the given words, uncounted.
    int Call(Tcl_ObjCmdProc *proc, Tcl_Obj *w2, Tcl_Obj *w3 = nullptr) {
        Tcl_Obj *objv[4] = {cmd_, name_, w2, w3};
        return proc(nullptr, interp_, w3 ? 4 : 3, objv);
    }
    std::string A() { return Eval("set ::a"); }

    void SetUp() override {
        cmd_ = Tcl_NewStringObj("op", -1);
        name_ = Tcl_NewStringObj("::a", -1);
        Tcl_IncrRefCount(cmd_);
        Tcl_IncrRefCount(name_);
    }
    void TearDown() override {
        Tcl_DecrRefCount(cmd_);
        Tcl_DecrRefCount(name_);
    }
    Tcl_Obj *cmd_ = nullptr;
    Tcl_Obj *name_ = nullptr;
};

// A word given as kSelf (compared by address) is the variable's own value.
const char kSelf[] = "(the variable's value)";

struct AliasCase {
    const char *what;
    Tcl_ObjCmdProc *proc;
    const char *initial;	// the variable's value
    const char *slice;		// null: no slice list
    const char *value;
    int code;
    const char *after;		// the variable afterwards
    const char *message;	// the error message, or null
};

const AliasCase kAliasCases[] = {
    // The 2 x 3 int array {{0 0 1} {0 2 1}} read as a slice list selects its first row.
    {"slice list", NumArraySetAssignCmd, "{0 0 1} {0 2 1}", kSelf, "5", TCL_OK,
     "{5 5 5} {0 2 1}", nullptr},
    {"value", NumArrayPlusAssignCmd, "1 2 3", nullptr, kSelf, TCL_OK, "2 4 6", nullptr},
    // Written in place, a(0) would read a(2) after it was replaced: 1 2 1.
    {"value under a reversed slice", NumArraySetAssignCmd, "1 2 3", "{0 2 -1}", kSelf, TCL_OK,
     "3 2 1", nullptr},
    // Target: the first row (3 elements); value: the whole 2 x 3 array.
    {"slice list and value", NumArrayMinusAssignCmd, "{0 0 1} {0 2 1}", kSelf, kSelf, TCL_ERROR,
     "{0 0 1} {0 2 1}", "Dimension mismatch"},
};

TEST_F(AssignAliases, WordsThatAreTheVariablesOwnValue) {
    for (const AliasCase &c : kAliasCases) {
        SCOPED_TRACE(c.what);
        Tcl_Obj *self = SetA(c.initial);
        // Converted first, as a script that used the variable before would have.
        ASSERT_EQ(Tcl_ConvertToType(interp_, self, &NumArrayTclType), TCL_OK);
        Tcl_Obj *words[2] = {nullptr, nullptr};
        const char *texts[2] = {c.slice, c.value};
        for (int k = 0; k < 2; k++) {
            if (!texts[k]) continue;
            words[k] = texts[k] == kSelf ? self : Tcl_NewStringObj(texts[k], -1);
            if (words[k] != self) Tcl_IncrRefCount(words[k]);
        }
        const int code = c.slice ? Call(c.proc, words[0], words[1]) : Call(c.proc, words[1]);
        EXPECT_EQ(code, c.code);
        if (c.message) {
            EXPECT_STREQ(Tcl_GetStringResult(interp_), c.message);
        }
        EXPECT_EQ(A(), c.after);
        // self may be gone now: the variable held its only count.
        for (Tcl_Obj *w : words) {
            if (w && w != self) Tcl_DecrRefCount(w);
        }
    }
}

} // namespace
