// The parser when memory runs short: every block the engine allocates may
// fail, and each failure ends the parse with the engine's message while the
// object stays usable.  Failures are injected through the engine's budget.
#include "fixture.h"

#include "vmparse/engine.h"

#include <string>
#include <vector>

namespace {

using namespace morlix::vmparse;

class VmMemory : public MorlixTest {
  protected:
    void TearDown() override { rde_alloc_budget = -1; }
};

std::vector<intptr_t> released;
void Release(void *cell) { released.push_back(reinterpret_cast<intptr_t>(cell)); }
void *Cell(intptr_t v) { return reinterpret_cast<void *>(v); }

TEST_F(VmMemory, APushThatCannotGrowIsCountedAndKeepsTheStackBalanced) {
    released.clear();
    RdeStack *s = rde_stack_new(Release);
    for (intptr_t v = 1; v <= 256; v++) ASSERT_TRUE(rde_stack_push(s, Cell(v)));
    rde_alloc_budget = 0;
    EXPECT_FALSE(rde_stack_push(s, Cell(300)));
    rde_alloc_budget = -1;
    // Once a cell is lost the later ones are too, so the stored ones stay below.
    EXPECT_FALSE(rde_stack_push(s, Cell(301)));
    EXPECT_EQ(released, (std::vector<intptr_t>{300, 301}));
    EXPECT_EQ(s->top, 256);
    EXPECT_EQ(rde_stack_depth(s), 258);
    EXPECT_EQ(rde_stack_top(s), nullptr);
    rde_stack_pop(s, 1);
    EXPECT_EQ(rde_stack_depth(s), 257);
    rde_stack_trim(s, 300);
    EXPECT_EQ(rde_stack_depth(s), 257);
    rde_stack_trim(s, 256);
    EXPECT_EQ(s->lost, 0);
    EXPECT_EQ(rde_stack_top(s), Cell(256));
    rde_stack_pop(s, 2);
    EXPECT_EQ(rde_stack_top(s), Cell(254));
    EXPECT_TRUE(rde_stack_push(s, Cell(9)));
    EXPECT_EQ(rde_stack_top(s), Cell(9));
    rde_stack_del(s);
}

TEST_F(VmMemory, NewStateAndCreationFailCleanly) {
    for (int64_t budget = 0; budget < 12; budget++) {
        rde_alloc_budget = budget;
        RdeParam *p = rde_param_new(kVmNumStrings, p_string);
        rde_alloc_budget = -1;
        if (p) rde_param_del(p);
    }
    rde_alloc_budget = 0;
    EXPECT_EQ(Eval("morlix::VMParser ::vmmem0"), "ERROR: not enough memory to parse the text");
    rde_alloc_budget = -1;
    EXPECT_EQ(Eval("info commands ::vmmem0"), "");
}

// A text that makes every kind of block grow past its first one: the token
// cache and the cache index (over 256), the stacks (over 256 cells, through
// nesting and many statements), the children table of a node (over 16),
// error records (over 512) and cache entries (over 2048).
std::string BigText() {
    std::string t;
    for (int i = 0; i < 260; i++) t += "a" + std::to_string(i) + "=(b+c)*2-d;\n";
    t += "x=" + std::string(60, '(') + "1" + std::string(60, ')') + ";";
    return t;
}

TEST_F(VmMemory, EachFailedAllocationEndsTheParseWithTheMessage) {
    ASSERT_EQ(Eval("morlix::VMParser ::vmmem1"), "::vmmem1");
    Tcl_Obj *text = Tcl_NewStringObj(BigText().c_str(), -1);
    Tcl_IncrRefCount(text);
    Tcl_SetVar2Ex(interp_, "vmmemtext", nullptr, text, 0);
    const std::string want = Eval("::vmmem1 parset $vmmemtext");
    ASSERT_EQ(want.compare(0, 8, "Program "), 0) << want.substr(0, 200);
    {
        // The text does make every kind of block grow.
        RdeParam *p = rde_param_new(kVmNumStrings, p_string);
        const std::string t = BigText();
        rde_param_reset(p, nullptr);
        ASSERT_NE(rde_tc_append(p->tc, t.c_str(), -1), nullptr);
        sym_Program(p);
        EXPECT_GT(p->tc->max, 256u);
        EXPECT_GT(p->ncSize, 256);
        EXPECT_GT(p->locStack->max, 256);
        EXPECT_GT(p->astStack->max, 256);
        int64_t entries = 0;
        for (int64_t i = 0; i < p->ncUsed; i++) {
            for (NonterminalCacheEntry *e = p->nc[i]; e; e = e->next) entries++;
        }
        EXPECT_GT(entries, 2048);
        EXPECT_GT(p->errors.live, 512);
        rde_param_del(p);
    }
    // Fresh objects too: their first parse makes every block anew.
    int failed = 0, budget = 0;
    for (;; budget++) {
        const std::string name = "::vmmem_" + std::to_string(budget);
        ASSERT_EQ(Eval("morlix::VMParser " + name), name);
        rde_alloc_budget = budget;
        const std::string got = Eval(name + " parset $vmmemtext");
        const bool exhausted = rde_alloc_budget == 0;
        rde_alloc_budget = -1;
        if (got == "ERROR: not enough memory to parse the text") {
            failed++;
        } else {
            EXPECT_EQ(got, want) << "budget " << budget;
        }
        // The object parses again.
        EXPECT_EQ(Eval(name + " parset {a=1}").compare(0, 12, "Program 0 2 "), 0) << "budget " << budget;
        Eval(name + " destroy");
        if (!exhausted) break;
        ASSERT_LT(budget, 5000);
    }
    EXPECT_GT(failed, 10);
    // A used object, short of memory again, then not.
    rde_alloc_budget = 0;
    EXPECT_EQ(Eval("::vmmem1 parset $vmmemtext"), "ERROR: not enough memory to parse the text");
    rde_alloc_budget = -1;
    EXPECT_EQ(Eval("::vmmem1 parset $vmmemtext"), want);
    Eval("::vmmem1 destroy; unset vmmemtext");
    Tcl_DecrRefCount(text);
}

}  // namespace
