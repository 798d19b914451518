// Start-up as clients and threads meet it: Morlix_InitStubs in an interpreter
// without the package, loads from several threads at once, and layouts whose
// strides lie at the edge of 32 bits.
#include "fixture.h"
#include "morlixInt.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using morlix::InfoOf;

class Startup : public MorlixTest {};

TEST_F(Startup, InitStubsWithoutThePackageInThatInterpreter) {
    Tcl_Interp *ip = Tcl_CreateInterp();
    EXPECT_EQ(Morlix_InitStubs(ip, "0.1", 0), nullptr);
    EXPECT_STREQ(Tcl_GetStringResult(ip), "package morlix is not present");
    // The refusal leaves the binding of the interpreters that have the package.
    EXPECT_EQ(MorlixNumArrayObjType, &NumArrayTclType);
    ASSERT_EQ(Morlix_Init(ip), TCL_OK);
    EXPECT_STREQ(Morlix_InitStubs(ip, "0.1", 0), "0.1");
    EXPECT_EQ(Morlix_InitStubs(nullptr, "0.1", 0), nullptr);
    Tcl_DeleteInterp(ip);
}

// Each thread makes its own interpreter, loads the package, computes, binds
// as a client would and parses; the type pointers are those of the host.
TEST_F(Startup, InterpretersOfSeveralThreadsLoadAtOnce) {
    constexpr int kThreads = 4;
    static const char *const script =
        "list [numarray + {1 2} 0.5] [numarray get [numarray double {{1 2} {3 4}}] 1 0]"
        " [numarray .* {1+1i 2} {1 1i}] [[morlix::VMParser] parset a=1]";
    const std::string want = Eval(script);
    ASSERT_EQ(want.compare(0, 39, "{1.5 2.5} 3.0 {1.0+1.0i 0.0+2.0i} {Prog"), 0) << want;
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([i, &results] {
            Tcl_Interp *ip = Tcl_CreateInterp();
            std::string r;
            for (int round = 0; round < 20; round++) {
                if (Morlix_Init(ip) != TCL_OK) r += "init failed; ";
                if (!Morlix_InitStubs(ip, "0.1", 0)) r += "stubs failed; ";
                if (Tcl_Eval(ip, script) != TCL_OK) r += "eval failed: ";
                if (round == 0) r += Tcl_GetStringResult(ip);
            }
            Tcl_DeleteInterp(ip);
            Tcl_FinalizeThread();
            results[i] = r;
        });
    }
    for (auto &t : threads) t.join();
    for (int i = 0; i < kThreads; i++) EXPECT_EQ(results[i], want) << "thread " << i;
    EXPECT_EQ(MorlixNumArrayObjType, &NumArrayTclType);
    EXPECT_EQ(tclListType, Tcl_GetObjType("list"));
    EXPECT_EQ(tclDoubleType, Tcl_GetObjType("double"));
    EXPECT_EQ(tclIntType, Tcl_GetObjType("int"));
}

// A vector of two elements 2^30 + 8 bytes apart (the storage is never read:
// only layouts are made and inspected, which saves a 1 GiB array).
TEST_F(Startup, TransposeOfAVectorWithAHugeStride) {
    const int stride = (1 << 30) + 8;
    for (int sign : {1, -1}) {
        Tcl_Obj *v = NumArrayNewVector(NumArray_TypeDouble, 2);
        NumArrayInfo *info = InfoOf(v);
        info->pitches[0] = sign * stride;
        info->canonical = 0;
        Tcl_SetVar2Ex(interp_, "v", nullptr, v, 0);
        for (const char *cmd : {"transpose", "adjoint"}) {
            const std::string script = std::string("set r [numarray ") + cmd +
                                       " $v]; list [dict get [numarray info $r] dimensions]"
                                       " [dict get [numarray info $r] pitches]"
                                       " [dict get [numarray info [numarray transpose $r]] pitches]";
            const std::string p = std::to_string(sign * stride);
            EXPECT_EQ(Eval(script), "{1 2} {" + p + " " + p + "} " + p) << cmd << " " << sign;
        }
        Eval("unset r v");
    }
}

}  // namespace
