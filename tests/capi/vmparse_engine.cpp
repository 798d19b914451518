// The parser engine below the grammar: stacks, the token cache, character
// steps, error records and their merging, the packrat cache, and the
// invariant checks that end the process.
#include "fixture.h"

#include "vmparse/engine.h"

#include <cstring>
#include <string>
#include <vector>

namespace morlix {
namespace vmparse {
// Shared sub-expressions of the grammar, reached directly here.
void notahead_76(RdeParam *p);
void sym_Var(RdeParam *p);
void sym_WS(RdeParam *p);
void sym_WSob(RdeParam *p);
void sym_Empty(RdeParam *p);
} // namespace vmparse
} // namespace morlix

namespace {

using namespace morlix::vmparse;

// Filled by RecordCell in call order. It is shared by the whole process, so a test clears it
// before the step it measures.
std::vector<intptr_t> freedCells;
void RecordCell(void *cell) { freedCells.push_back(reinterpret_cast<intptr_t>(cell)); }
// The stacks hold bare pointers, so small integers travel as cells. They are compared after a cast
// back and must never be dereferenced.
void *Cell(intptr_t v) { return reinterpret_cast<void *>(v); }

// The ids are tested in ascending order, so the result is sorted and free of duplicates however
// the messages were added.
std::vector<int> Ids(const ErrorState *e) {
    std::vector<int> ids;
    for (int i = 0; i < kVmNumStrings; i++) {
        if (e->msg.has(i)) ids.push_back(i);
    }
    return ids;
}

// Each test gets its own engine in p. As the tests show, loc is the index of the last character
// consumed, -1 before the first, and status is 1 after a match and 0 after a failure.
class VmEngine : public MorlixTest {
  protected:
    void SetUp() override { p = rde_param_new(kVmNumStrings, p_string); }
    void TearDown() override { rde_param_del(p); }
    // Resets the engine onto a text, as parset does.
    void Text(const char *text, int64_t len = -1) {
        // The reset empties the token cache, so the appended text starts at character 0.
        rde_param_reset(p, nullptr);
        ASSERT_NE(rde_tc_append(p->tc, text, len), nullptr);
    }
    // Makes the current error: message m at location loc.
    void ErrorAt(int64_t loc, int m) {
        // error_set stamps the record with the engine's current location. That location is
        // therefore moved for the call and put back, so the caller's position does not change.
        int64_t keep = p->loc;
        p->loc = loc;
        error_set(p, m);
        p->loc = keep;
    }
    RdeParam *p = nullptr;
};

TEST_F(VmEngine, StackGrowsByDoublingAndNeverShrinks) {
    RdeStack *s = rde_stack_new(nullptr);
    EXPECT_EQ(s->max, 256);
    // These pushes fill the initial capacity exactly. Growth comes only with the push that finds
    // no free cell, the 257th, which doubles 256 to 512.
    for (int i = 0; i < 256; i++) rde_stack_push(s, Cell(i));
    EXPECT_EQ(s->max, 256);
    rde_stack_push(s, Cell(256));
    EXPECT_EQ(s->max, 512);
    EXPECT_EQ(reinterpret_cast<intptr_t>(rde_stack_top(s)), 256);
    rde_stack_pop(s, 257);
    EXPECT_EQ(s->top, 0);
    EXPECT_EQ(s->max, 512);
    rde_stack_del(s);
}

TEST_F(VmEngine, DestructorRunsTopDownWhenTrimmingAndBottomUpWhenDeleting) {
    freedCells.clear();
    RdeStack *s = rde_stack_new(RecordCell);
    for (intptr_t v = 1; v <= 5; v++) rde_stack_push(s, Cell(v));
    rde_stack_trim(s, 2);
    EXPECT_EQ(freedCells, (std::vector<intptr_t>{5, 4, 3}));
    // After the trim to two cells 1 and 2 remain, and this pop takes 2 off. The next pushes land
    // above 1, hence the final order 1, 7, 8.
    rde_stack_pop(s, 1);
    rde_stack_push(s, Cell(7));
    rde_stack_push(s, Cell(8));
    freedCells.clear();
    rde_stack_del(s);
    EXPECT_EQ(freedCells, (std::vector<intptr_t>{1, 7, 8}));
}

TEST_F(VmEngine, TokenCacheGrowth) {
    std::string bytes(256, 'a');
    RdeTokenCache *tc = rde_tc_new();
    // 255 bytes and the closing NUL fill the 256 bytes exactly, so nothing grows.
    rde_tc_append(tc, bytes.data(), 255);
    EXPECT_EQ(tc->max, 256u);
    rde_tc_del(tc);

    tc = rde_tc_new();
    rde_tc_append(tc, bytes.data(), 256);
    // With the NUL, 257 bytes are needed. The new capacity is twice the old one plus the appended
    // length: 2*256 + 256 = 768.
    EXPECT_EQ(tc->max, 768u);
    EXPECT_EQ(tc->str[tc->num], '\0');
    rde_tc_del(tc);

    // One character at a time, as from a channel.
    tc = rde_tc_new();
    for (int i = 0; i < 255; i++) rde_tc_append(tc, "b", 1);
    EXPECT_EQ(tc->max, 256u);
    rde_tc_append(tc, "b", 1);
    // The same rule with an append of one byte: 2*256 + 1 = 513.
    EXPECT_EQ(tc->max, 513u);
    EXPECT_EQ(rde_tc_size(tc), 256);
    EXPECT_EQ(tc->str[tc->num], '\0');
    rde_tc_del(tc);
}

TEST_F(VmEngine, TokenCacheRecordsCharacterOffsets) {
    RdeTokenCache *tc = rde_tc_new();
    const char *at = rde_tc_append(tc, "a\xc3\xa9\xe2\x82\xac", -1); // a, e-acute, euro sign
    // The append returns the address of the first byte it added, here the start of the cache. The
    // characters take 1, 2 and 3 bytes, so they begin at offsets 0, 1 and 3.
    ASSERT_EQ(at, tc->str);
    EXPECT_EQ(tc->num, 6u);
    ASSERT_EQ(rde_tc_size(tc), 3);
    EXPECT_EQ(reinterpret_cast<intptr_t>(tc->off->cell[1]), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(tc->off->cell[2]), 3);
    // Appending nothing changes nothing and points at the end.
    EXPECT_EQ(rde_tc_append(tc, "", 0), tc->str + 6);
    EXPECT_EQ(rde_tc_size(tc), 3);
    rde_tc_del(tc);
}

TEST_F(VmEngine, FourByteCharactersSplitAsTheHostDecodesThem) {
    // Two four-byte characters then z: the offsets are where the host's own
    // decoder stops when it walks the text with its state carried along (two
    // surrogate halves each with a 16-bit Tcl_UniChar, one character otherwise).
    const char text[] = "\xf0\x9f\x98\x80\xf0\x9f\x98\x81z";
    std::vector<intptr_t> expected;
    // Declared outside the loop because a 16-bit decoder keeps the pending high surrogate in it
    // between calls. A fresh variable for each step would lose the second half.
    Tcl_UniChar ch = 0;
    for (const char *c = text; *c; c += Tcl_UtfToUniChar(c, &ch)) expected.push_back(c - text);
    RdeTokenCache *tc = rde_tc_new();
    ASSERT_NE(rde_tc_append(tc, text, -1), nullptr);
    ASSERT_EQ(rde_tc_size(tc), static_cast<int64_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(reinterpret_cast<intptr_t>(tc->off->cell[i]), expected[i]) << "character " << i;
    }
    // Two halves for each of the two characters plus z make 5 entries. With whole characters it is
    // 2 + 1 = 3.
    EXPECT_EQ(expected.size(), sizeof(Tcl_UniChar) == 2 ? 5u : 3u);
    rde_tc_del(tc);
}

TEST_F(VmEngine, TruncatedSequenceAtTheEndStaysInsideTheCache) {
    // The lead byte of a three-byte sequence with one continuation byte, then the end.
    Text("x\xe2\x82", 3);
    EXPECT_EQ(p->tc->str[p->tc->num], '\0');
    int64_t total = 0;
    for (;;) {
        rde_param_i_input_next(p, 29);
        if (!p->status) break;
        ASSERT_GE(p->CC, p->tc->str);
        // The character must end at or before the terminating NUL, which is not part of the text.
        ASSERT_LE(p->CC + p->CC_len, p->tc->str + p->tc->num);
        total += p->CC_len;
    }
    // However the decoder splits the broken sequence, the steps must together cover x and the two
    // stray bytes once each.
    EXPECT_EQ(total, 3);
}

TEST_F(VmEngine, TooLargeTextIsRefusedBeforeAppending) {
    Text("abc");
    // The stated length is far beyond the one-byte literal, so the refusal has to come from the
    // length alone, before any byte of the source is read.
    EXPECT_EQ(rde_tc_append(p->tc, "x", static_cast<int64_t>(kRdeMaxTokenBytes)), nullptr);
    EXPECT_EQ(p->tc->num, 3u);
    EXPECT_EQ(rde_tc_size(p->tc), 3);
    EXPECT_EQ(std::string(p->tc->str), "abc");
}

TEST_F(VmEngine, ErrorRecords) {
    p->loc = 4;
    error_set(p, 36);
    ASSERT_NE(p->error, nullptr);
    EXPECT_EQ(p->error->refCount, 1);
    EXPECT_EQ(p->error->loc, 4);
    EXPECT_EQ(Ids(p->error), std::vector<int>{36});
    // Saves the location and the error. The error stack now holds a second reference to the same
    // record.
    rde_param_i_state_push_2(p);
    EXPECT_EQ(p->error->refCount, 2);
    rde_param_i_error_pop_merge(p);
    EXPECT_EQ(p->error->refCount, 1);
    // The merge takes back only the error, so the saved location has to be popped separately.
    rde_stack_pop(p->locStack, 1);
}

TEST_F(VmEngine, MergeKeepsTheFurthestErrorAndUnitesEqualOnes) {
    struct Case {
        int savedLoc, savedId, currentLoc, currentId, loc;
        std::vector<int> ids;
    } cases[] = {
        {5, 7, 3, 3, 5, {7}},     // the saved one lies further
        {2, 7, 3, 3, 3, {3}},     // the current one lies further
        {3, 7, 3, 3, 3, {3, 7}},  // equal locations: expected inputs united
        {3, 7, 3, 7, 3, {7}},     // each id once
    };
    for (const Case &c : cases) {
        ErrorAt(c.savedLoc, c.savedId);
        rde_param_i_state_push_2(p);
        // This replaces the current error. The saved record stays alive through the reference on
        // the error stack.
        ErrorAt(c.currentLoc, c.currentId);
        rde_param_i_error_pop_merge(p);
        rde_stack_pop(p->locStack, 1);
        ASSERT_NE(p->error, nullptr);
        EXPECT_EQ(p->error->loc, c.loc) << c.savedLoc << " vs " << c.currentLoc;
        EXPECT_EQ(Ids(p->error), c.ids) << c.savedLoc << " vs " << c.currentLoc;
        // The merged error belongs to the engine alone. A higher count would mean that the merge
        // kept a reference it should have dropped.
        EXPECT_EQ(p->error->refCount, 1);
    }
    // A saved none leaves the current error; a current none takes the saved one.
    rde_param_i_state_push_void(p);
    ErrorAt(9, 10);
    rde_param_i_error_pop_merge(p);
    EXPECT_EQ(p->error->loc, 9);
    rde_param_i_state_push_2(p);
    // Drops the engine's own reference, so the stack holds the last one. The pointer must be
    // cleared as well, or the merge would see a current error.
    error_state_free(p->error);
    p->error = nullptr;
    rde_param_i_error_pop_merge(p);
    ASSERT_NE(p->error, nullptr);
    EXPECT_EQ(p->error->loc, 9);
    EXPECT_EQ(p->error->refCount, 1);
    // Both saves above, the one without an error and the one with it, left a location behind.
    rde_stack_pop(p->locStack, 2);
}

TEST_F(VmEngine, CompleteReportsAFailureWithSortedDistinctMessages) {
    Text("");
    p->status = 0;
    // With no error recorded the result is the bare word, without a message list.
    EXPECT_EQ(COMPLETE(p, interp_), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "pt::rde");

    ErrorAt(0, 7);
    p->error->msg.add(3);
    // Id 7 is already present and must not appear twice. The report follows the ids, not the
    // texts: sorted by text, && would come before .+.
    p->error->msg.add(7);
    EXPECT_EQ(COMPLETE(p, interp_), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "pt::rde {{str '.+'} {str '&&'}}");
}

TEST_F(VmEngine, CharacterSteps) {
    Text(".*");
    rde_param_i_next_str(p, ".+", 3);
    // The dot matches at 0 and the star fails at 1. The location goes back to -1, but the error
    // keeps 1, the place of the mismatch.
    EXPECT_EQ(p->status, 0);
    EXPECT_EQ(p->loc, -1);
    EXPECT_EQ(p->error->loc, 1);
    EXPECT_EQ(Ids(p->error), std::vector<int>{3});

    Text(">x");
    rde_param_i_next_class(p, "<>", 107);
    EXPECT_EQ(p->status, 1);
    EXPECT_EQ(p->loc, 0);
    EXPECT_EQ(p->error, nullptr);
    rde_param_i_next_class(p, "<>", 107);
    EXPECT_EQ(p->status, 0);
    // A failed step leaves the location on the last matched character, while the error names the
    // refused one, a place further.
    EXPECT_EQ(p->loc, 0);
    EXPECT_EQ(p->error->loc, 1);
    EXPECT_EQ(Ids(p->error), std::vector<int>{107});

    Text("1");
    rde_param_i_next_alpha(p, 60);
    EXPECT_EQ(p->status, 0);
    EXPECT_EQ(p->loc, -1);
    EXPECT_EQ(Ids(p->error), std::vector<int>{60});
    // The failed letter test consumed nothing, so the digit test sees the same character.
    rde_param_i_next_ddigit(p, 68);
    EXPECT_EQ(p->status, 1);
    EXPECT_EQ(p->loc, 0);
}

TEST_F(VmEngine, DigitsAreAsciiOnly) {
    EXPECT_EQ(UniCharIsDecDigit('0'), 1);
    EXPECT_EQ(UniCharIsDecDigit('9'), 1);
    EXPECT_EQ(UniCharIsDecDigit('a'), 0);
    // A decimal digit in Unicode, which a test by character category would accept.
    EXPECT_EQ(UniCharIsDecDigit(0x0663), 0); // ARABIC-INDIC DIGIT THREE
}

TEST_F(VmEngine, InputEndIsFinalForTheParse) {
    Text("a");
    rde_param_i_input_next(p, 29);
    rde_param_i_input_next(p, 29);
    EXPECT_EQ(p->status, 0);
    // Unlike the class and string steps, the raw step does not go back when it fails: it stays on
    // the place past the last character.
    EXPECT_EQ(p->loc, 1);
    EXPECT_EQ(p->error->loc, 1);
    EXPECT_TRUE(p->eof);
    // Going back over cached characters still works; beyond them nothing comes.
    p->loc = -1;
    rde_param_i_input_next(p, 29);
    EXPECT_EQ(p->status, 1);
    rde_param_i_input_next(p, 29);
    EXPECT_EQ(p->status, 0);
}

TEST_F(VmEngine, NotPredicateNeverMoves) {
    struct Case {
        const char *text;
        int64_t status;
    } cases[] = {{"\n", 0}, {"a", 1}, {"", 1}};
    for (const Case &c : cases) {
        Text(c.text);
        notahead_76(p);
        // The predicate succeeds when its inner expression fails. At the end of the text there is
        // nothing to match, so it succeeds there too.
        EXPECT_EQ(p->status, c.status) << c.text;
        EXPECT_EQ(p->loc, -1) << c.text;
    }
}

TEST_F(VmEngine, RepetitionsWhoseFirstIterationFails) {
    Text("x");
    sym_WS(p);
    EXPECT_EQ(p->status, 1);
    EXPECT_EQ(p->loc, -1);
    Text("x");
    sym_WSob(p);
    // WS accepts no repetition at all, but WSob needs at least one. Both leave the location where
    // it was.
    EXPECT_EQ(p->status, 0);
    EXPECT_EQ(p->loc, -1);
}

TEST_F(VmEngine, NonterminalErrorSummary) {
    // Failing at its first character, Var reports itself alone.
    Text("1");
    sym_Var(p);
    EXPECT_EQ(p->status, 0);
    ASSERT_NE(p->error, nullptr);
    EXPECT_EQ(p->error->loc, 0);
    EXPECT_EQ(Ids(p->error), std::vector<int>{130});
    // A failure further in keeps the details: what could continue the identifier.
    Text("a");
    sym_Var(p);
    EXPECT_EQ(p->status, 1);
    // A match can leave an error behind: the repetition stopped at the end of the text and
    // recorded what it tried there.
    ASSERT_NE(p->error, nullptr);
    EXPECT_EQ(p->error->loc, 1);
    EXPECT_EQ(Ids(p->error), (std::vector<int>{58, 59, 61}));
    // The dropping leaf holds no Identifier node.
    EXPECT_EQ(Str(static_cast<Tcl_Obj *>(rde_stack_top(p->astStack))), "Var 0 0");
}

TEST_F(VmEngine, EmptyMatchBeforeTheFirstCharacter) {
    Text("");
    sym_Empty(p);
    EXPECT_EQ(p->status, 1);
    // A node runs from the character after the starting location to the last one consumed. With
    // nothing consumed that is 0 to -1, an end before the start.
    EXPECT_EQ(Str(p->value), "Empty 0 -1");
}

TEST_F(VmEngine, AParseLeavesOneNodeAndSharesItWithTheCache) {
    Text("a");
    sym_Program(p);
    EXPECT_EQ(p->status, 1);
    // Every save made during the parse must have been undone. A leftover entry on one of these
    // stacks would mean a path with unequal pushes and pops.
    EXPECT_EQ(p->locStack->top, 0);
    EXPECT_EQ(p->markStack->top, 0);
    EXPECT_EQ(p->errorStack->top, 0);
    ASSERT_EQ(p->astStack->top, 1);
    Tcl_Obj *node = static_cast<Tcl_Obj *>(rde_stack_top(p->astStack));
    // Program > Sequence > Statement > Expression > ... > Fragment
    for (int i = 0; i < 11; i++) ASSERT_EQ(Tcl_ListObjIndex(nullptr, node, 3, &node), TCL_OK);
    EXPECT_EQ(Str(node).substr(0, 13), "Fragment 0 0 ");
    // Transpose tried Fragment twice at -1: the cache gives back the very node.
    p->loc = -1;
    // Results are cached under the symbol and the location it started from, which is why loc was
    // set back first. A hit returns 1 and moves loc to the end of the match.
    ASSERT_EQ(rde_param_i_symbol_restore(p, 53), 1);
    // Compares pointers, not text: the tree and the cache hold the same object.
    EXPECT_EQ(p->value, node);
    EXPECT_EQ(p->loc, 0);
}

TEST_F(VmEngine, ResetKeepsCapacities) {
    // Long enough to outgrow the initial 256 bytes, so the capacities compared below are grown
    // ones.
    std::string text(3000, ' ');
    Text(text.c_str());
    sym_Program(p);
    size_t max = p->tc->max;
    int64_t offMax = p->tc->off->max;
    rde_param_reset(p, nullptr);
    EXPECT_EQ(p->tc->num, 0u);
    EXPECT_EQ(p->tc->max, max);
    EXPECT_EQ(p->tc->off->top, 0);
    EXPECT_EQ(p->tc->off->max, offMax);
    EXPECT_EQ(p->astStack->top, 0);
    EXPECT_EQ(p->value, nullptr);
    EXPECT_EQ(p->error, nullptr);
    // No error record made by the parse is still held after the reset.
    EXPECT_EQ(p->errors.live, 0);
}

using VmEngineDeathTest = VmEngine;

TEST_F(VmEngineDeathTest, ViolatedInvariantsPanicWithTheirCondition) {
    // In this style the child process starts the test program anew instead of continuing from a
    // fork, which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each statement runs and dies in a child process, so p stays intact for the next check. The
    // line number in the pattern is left open, so edits to the engine do not break it.
    EXPECT_DEATH(rde_stack_pop(p->locStack, -1),
                 "Bad pop count \\(n >= 0\\), in file \\.\\./\\.\\./src/generic/vmparser @line [0-9]+");
    EXPECT_DEATH(rde_stack_trim(p->locStack, -2), "Bad trimsize \\(n >= 0\\)");
    EXPECT_DEATH(rde_stack_top(p->markStack),
                 "array index out of bounds: s->top-1 >= s->max \\(RANGEOK\\(s->top-1,s->max\\)\\)");
    // An id must lie below the number of strings given to rde_param_new, and 144 does not.
    EXPECT_DEATH(error_set(p, 144), "array index out of bounds: s >= p->numstr \\(RANGEOK\\(s,p->numstr\\)\\)");
}

} // namespace
