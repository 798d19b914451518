// Array storage: large blocks are mapped on their own at a huge page
// boundary, and a refused mapping ends in the usual message, not a panic.
#include "fixture.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "morlixInt.h"

namespace {

using morlix::BufferOf;
using morlix::kHugeStorageBytes;

class Storage : public MorlixTest {
  protected:
    void TearDown() override { Eval("unset -nocomplain ::big ::r"); }
};

#ifndef MORLIX_USE_MALLOC

TEST_F(Storage, LargeBlocksStartAtAHugePageAndHoldEveryElement) {
    // Byte sizes at the threshold and across it, not a whole number of pages.
    for (int bytes : {kHugeStorageBytes, kHugeStorageBytes + 8, kHugeStorageBytes + 3 * 4096 + 24}) {
        SCOPED_TRACE(bytes);
        NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(bytes);
        ASSERT_NE(buf, nullptr);
        NumArraySharedBufferIncrRefcount(buf);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buf->data) % (2u << 20), 0u);
        // The last byte is the caller's too.
        buf->data[0] = 1;
        buf->data[bytes - 1] = 2;
        EXPECT_EQ(buf->data[0] + buf->data[bytes - 1], 3);
        NumArraySharedBufferDecrRefcount(buf);
    }
    // Through a command: a fresh result of 2^22 doubles, then freed with its value.
    const int n = kHugeStorageBytes / 8;
    ASSERT_EQ(Eval("set ::big [numarray + [lrepeat " + std::to_string(n) + " 0.5] 0.0]; return"), "");
    EXPECT_EQ(Eval("numarray get [numarray + $::big 0.25] " + std::to_string(n - 1)), "0.75");
    Tcl_Obj *big = Tcl_GetVar2Ex(interp_, "::big", nullptr, TCL_GLOBAL_ONLY);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(BufferOf(big)->data) % (2u << 20), 0u);
}

TEST_F(Storage, ARefusedMappingIsTheMessageOfMissingMemory) {
    const std::string n = std::to_string(kHugeStorageBytes / 8);
    ASSERT_EQ(Eval("set ::big [numarray + [lrepeat " + n + " 1.0] 0.0]; return"), "");
    morlix::failHugeStorage = true;
    EXPECT_EQ(Eval("numarray + $::big 1"), "ERROR: not enough memory for array");
    EXPECT_EQ(Eval("numarray sqrt $::big"), "ERROR: not enough memory for array");
    // Smaller storage does not take the mapping.
    EXPECT_EQ(Eval("numarray + {1.5 2} 1"), "2.5 3.0");
    morlix::failHugeStorage = false;
    EXPECT_EQ(Eval("numarray get [numarray + $::big 1] 0"), "2.0");
}

// The system's own refusal: the address space is limited just above what
// the process holds, so the next large mapping fails.
TEST_F(Storage, AMappingBeyondTheAddressSpaceLimitFailsCleanly) {
    ASSERT_EQ(Eval("set ::big [numarray + [lrepeat 1000 1.0] 0.0]; return"), "");
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    ASSERT_TRUE(statm >> pages);
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (16 << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const std::string got = Eval("numarray constfill 0.5 8388608");
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
    EXPECT_EQ(got, "ERROR: not enough memory for array");
    EXPECT_EQ(Eval("numarray get [numarray + $::big 1] 0"), "2.0");
}

#endif

} // namespace
