// A Tcl interpreter with morlix loaded, shared by the C-level tests.
#ifndef MORLIX_TEST_FIXTURE_H
#define MORLIX_TEST_FIXTURE_H

#include <gtest/gtest.h>
#include <string>

#include "morlix.h"

class MorlixTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static bool initialised = false;
        if (!initialised) {
            Tcl_FindExecutable(nullptr);
            initialised = true;
        }
        interp_ = Tcl_CreateInterp();
        ASSERT_EQ(Tcl_Init(interp_), TCL_OK) << Tcl_GetStringResult(interp_);
        ASSERT_EQ(Morlix_Init(interp_), TCL_OK) << Tcl_GetStringResult(interp_);
    }
    static void TearDownTestSuite() {
        Tcl_DeleteInterp(interp_);
        interp_ = nullptr;
    }
    // Evaluates a script; returns its result, or "ERROR: message".
    static std::string Eval(const std::string &script) {
        int code = Tcl_EvalEx(interp_, script.c_str(), -1, TCL_EVAL_GLOBAL);
        std::string r = Tcl_GetStringResult(interp_);
        return code == TCL_OK ? r : "ERROR: " + r;
    }
    // The string form of a value, rebuilt from its internal representation.
    static std::string Str(Tcl_Obj *obj) {
        Tcl_InvalidateStringRep(obj);
        return Tcl_GetString(obj);
    }
    static Tcl_Interp *interp_;
};

inline Tcl_Interp *MorlixTest::interp_ = nullptr;

#endif
