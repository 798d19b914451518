// Iterators, direct indexing, slicing of layouts and the shape rules.
#include "fixture.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

using Ints = std::vector<NaWideInt>;
using Rows = std::vector<Ints>;

// An int view over storage that holds 0, 1, 2, ... in storage order.
class View {
  public:
    // A canonical layout of the given shape over fresh storage.
    explicit View(std::vector<int> dims) {
        // The layout comes first because it supplies the buffer size. The buffer is counted here
        // and released in the destructor.
        info_ = CreateNumArrayInfo(static_cast<int>(dims.size()), dims.data(), NumArray_TypeInt);
        buf_ = NumArrayNewSharedBuffer(info_->bufsize);
        NumArraySharedBufferIncrRefcount(buf_);
        NaWideInt *p = reinterpret_cast<NaWideInt *>(buf_->data);
        // Since each element equals its storage index, the expected lists in the tests can be read
        // as positions in storage.
        for (int i = 0; i < info_->bufsize / 8; i++) p[i] = i;
    }
    ~View() {
        DeleteNumArrayInfo(info_);
        NumArraySharedBufferDecrRefcount(buf_);
    }
    // Replaces the layout by a view over the same storage (strides in elements).
    View &Reshape(std::vector<int> dims, std::vector<int> pitches, int offset) {
        // The storage and its numbers stay; only the layout is replaced. Strides and offset are
        // multiplied by 8, the size of an int element, to get bytes. Nothing is checked against
        // the storage, so the caller must choose a view that stays inside it.
        DeleteNumArrayInfo(info_);
        info_ = CreateNumArrayInfo(static_cast<int>(dims.size()), dims.data(), NumArray_TypeInt);
        for (size_t k = 0; k < dims.size(); k++) info_->pitches[k] = pitches[k] * 8;
        info_->offset = offset * 8;
        // Cleared for every reshaped view, even one that happens to be dense.
        info_->canonical = 0;
        return *this;
    }
    NumArrayInfo *info() { return info_; }
    NumArraySharedBuffer *buf() { return buf_; }

  private:
    NumArrayInfo *info_;
    NumArraySharedBuffer *buf_;
};

// Tests for the end before reading, so an empty array gives an empty list. The iterator is left
// finished and needs a reset before another walk.
Ints ElementWalk(NumArrayIterator *it) {
    Ints out;
    while (!NumArrayIteratorFinished(it)) {
        out.push_back(NumArrayIteratorDeRefInt(it));
        NumArrayIteratorAdvance(it);
    }
    return out;
}

Rows RowWalk(NumArrayIterator *it) {
    Rows out;
    const int n = NumArrayIteratorRowLength(it);
    // The typed stride counts elements, not bytes, so it can index a NaWideInt pointer directly,
    // also when it is negative.
    const int s = NumArrayIteratorRowPitchTyped(it);
    // A null pointer ends the walk. An empty array still has a non-null pointer at the start, so
    // it would yield one row of no elements here.
    for (char *p = NumArrayIteratorDeRefPtr(it); p; p = NumArrayIteratorAdvanceRow(it)) {
        const NaWideInt *row = reinterpret_cast<const NaWideInt *>(p);
        Ints r;
        for (int i = 0; i < n; i++) r.push_back(row[i * s]);
        out.push_back(r);
    }
    return out;
}

struct WalkCase {
    const char *name;
    std::vector<int> storage;           // canonical shape of the storage
    std::vector<int> dims, pitches;     // the view (empty: the canonical layout)
    int offset;
    Ints elements;
    Rows rows;
    // Axes longer than 1, but at least one level even for a single element.
    int nLevels;
};

class Iterators : public MorlixTest {};

TEST_F(Iterators, VisitOrderOfViews) {
    // In the case with reversed columns and stride 2, row 0 starts at element 3 and steps by -2 to
    // 1; adding the row stride 4 gives 7 and 5, then 11 and 9. For the transposed case, strides 1
    // and 3 give 0 3, 1 4, 2 5.
    const WalkCase cases[] = {
        {"2x3", {2, 3}, {}, {}, 0, {0, 1, 2, 3, 4, 5}, {{0, 1, 2}, {3, 4, 5}}, 2},
        {"transposed 2x3", {2, 3}, {3, 2}, {1, 3}, 0, {0, 3, 1, 4, 2, 5}, {{0, 3}, {1, 4}, {2, 5}}, 2},
        {"3x1x4", {3, 1, 4}, {}, {}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}, 2},
        {"one element", {1}, {}, {}, 0, {0}, {{0}}, 1},
        {"1x1x1", {1, 1, 1}, {}, {}, 0, {0}, {{0}}, 1},
        {"vector", {5}, {}, {}, 0, {0, 1, 2, 3, 4}, {{0, 1, 2, 3, 4}}, 1},
        {"reversed vector", {5}, {5}, {-1}, 4, {4, 3, 2, 1, 0}, {{4, 3, 2, 1, 0}}, 1},
        {"both axes reversed", {2, 3}, {2, 3}, {-3, -1}, 5, {5, 4, 3, 2, 1, 0}, {{5, 4, 3}, {2, 1, 0}}, 2},
        {"columns reversed, stride 2", {3, 4}, {3, 2}, {4, -2}, 3, {3, 1, 7, 5, 11, 9},
         {{3, 1}, {7, 5}, {11, 9}}, 2},
        {"2x1x3x1", {2, 1, 3, 1}, {}, {}, 0, {0, 1, 2, 3, 4, 5}, {{0, 1, 2}, {3, 4, 5}}, 2},
        {"three axes", {2, 2, 2}, {}, {}, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, 3},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.name);
        View v(c.storage);
        if (!c.dims.empty()) v.Reshape(c.dims, c.pitches, c.offset);
        NumArrayIterator it;
        NumArrayIteratorInit(v.info(), v.buf(), &it);
        EXPECT_EQ(it.nLevels, c.nLevels);
        // The sentinel after the last level.
        EXPECT_EQ(it.levels[it.nLevels].counter, 1);
        EXPECT_EQ(it.levels[it.nLevels].pitch, 0);
        EXPECT_EQ(it.levels[it.nLevels].dim, 1);
        EXPECT_EQ(ElementWalk(&it), c.elements);
        // The element walk has run to the end; without a reset the row walk would start from a
        // finished iterator.
        NumArrayIteratorReset(&it);
        EXPECT_EQ(RowWalk(&it), c.rows);
        // A second complete walk after a reset gives the same rows and ends.
        NumArrayIteratorReset(&it);
        EXPECT_EQ(RowWalk(&it), c.rows);
        EXPECT_EQ(NumArrayIteratorFinished(&it), 1);
        NumArrayIteratorFree(&it);
    }
}

TEST_F(Iterators, LevelsSkipAxesOfLengthOne) {
    View v({3, 1, 4});
    NumArrayIterator it;
    NumArrayIteratorInit(v.info(), v.buf(), &it);
    ASSERT_EQ(it.nLevels, 2);
    // Levels are numbered from the innermost axis outwards: level 0 is the last axis, with stride
    // 8, and level 1 is the first, with stride 4 * 8 = 32. The middle axis is gone.
    EXPECT_EQ(it.levels[0].dim, 4);
    EXPECT_EQ(it.levels[0].pitch, 8);
    EXPECT_EQ(it.levels[1].dim, 3);
    EXPECT_EQ(it.levels[1].pitch, 32);
    EXPECT_EQ(NumArrayIteratorRowLength(&it), 4);
    EXPECT_EQ(NumArrayIteratorRowPitch(&it), 8);
    NumArrayIteratorFree(&it);

    View ones({1, 1, 1});
    NumArrayIteratorInit(ones.info(), ones.buf(), &it);
    // When no axis is longer than 1, one level remains: a row of one element with stride 0, and
    // the first advance ends the walk.
    EXPECT_EQ(it.nLevels, 1);
    EXPECT_EQ(NumArrayIteratorRowLength(&it), 1);
    EXPECT_EQ(NumArrayIteratorRowPitchTyped(&it), 0);
    EXPECT_EQ(NumArrayIteratorAdvance(&it), nullptr);
    EXPECT_EQ(NumArrayIteratorFinished(&it), 1);
    NumArrayIteratorFree(&it);
}

TEST_F(Iterators, ColumnMajorWalk) {
    View v({2, 3});
    NumArrayIterator it;
    NumArrayIteratorInitColMaj(v.info(), v.buf(), &it);
    // The first axis runs fastest, so each column is read downwards: 0 3, then 1 4, then 2 5.
    EXPECT_EQ(ElementWalk(&it), (Ints{0, 3, 1, 4, 2, 5}));
    NumArrayIteratorFree(&it);
}

TEST_F(Iterators, EmptyArrayIsFinishedAtOnceAndAfterReset) {
    // One axis with a null list of lengths gives the layout of an empty array.
    NumArrayInfo *info = CreateNumArrayInfo(1, nullptr, NumArray_TypeDouble);
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
    for (auto init : {NumArrayIteratorInit, NumArrayIteratorInitColMaj}) {
        NumArrayIterator it;
        init(info, buf, &it);
        EXPECT_EQ(NumArrayIteratorFinished(&it), 1);
        EXPECT_EQ(NumArrayIteratorRowLength(&it), 0);
        EXPECT_EQ(NumArrayIteratorAdvanceRow(&it), nullptr);
        NumArrayIteratorReset(&it);
        // A reset must not revive an empty walk. The pointer is then the start of the buffer and
        // not null, so the end has to be recognised by the finished test or the row length, not by
        // the pointer.
        EXPECT_EQ(NumArrayIteratorFinished(&it), 1);
        EXPECT_EQ(NumArrayIteratorDeRefPtr(&it), buf->data);
        EXPECT_EQ(NumArrayIteratorAdvanceRow(&it), nullptr);
        NumArrayIteratorFree(&it);
    }
    DeleteNumArrayInfo(info);
    NumArraySharedBufferDecrRefcount(buf);
}

TEST_F(Iterators, DeRefReadsWholeElements) {
    // Needs more than 32 bits, so a read that cut the element to a plain int would show.
    const NaWideInt big = (NaWideInt(1) << 40) + 5;
    View v({2});
    reinterpret_cast<NaWideInt *>(v.buf()->data)[1] = big;
    NumArrayIterator it;
    NumArrayIteratorInit(v.info(), v.buf(), &it);
    ASSERT_NE(NumArrayIteratorAdvance(&it), nullptr);
    EXPECT_EQ(NumArrayIteratorDeRefInt(&it), big);
    NumArrayValue val = NumArrayIteratorDeRefValue(&it);
    EXPECT_EQ(val.type, NumArray_TypeInt);
    EXPECT_EQ(val.intValue, big);
    NumArrayIteratorFree(&it);

    Tcl_Obj *c = Tcl_NewStringObj("1.5-2i 3", -1);
    Tcl_IncrRefCount(c);
    ASSERT_EQ(NumArrayIteratorInitObj(interp_, c, &it), TCL_OK);
    // One complex element makes the whole array complex, so the 3 is stored as a complex number
    // too. The typed stride is 1 because it counts whole 16-byte elements.
    EXPECT_EQ(it.type, NumArray_TypeComplex);
    EXPECT_EQ(NumArrayIteratorRowPitchTyped(&it), 1);
    NumArray_Complex z = NumArrayIteratorDeRefComplex(&it);
    EXPECT_EQ(z.re, 1.5);
    EXPECT_EQ(z.im, -2.0);
    val = NumArrayIteratorDeRefValue(&it);
    EXPECT_EQ(val.type, NumArray_TypeComplex);
    EXPECT_EQ(val.complexValue.im, -2.0);
    NumArrayIteratorFree(&it);
    Tcl_DecrRefCount(c);
}

TEST_F(Iterators, InitFromValueThatIsNoArray) {
    Tcl_Obj *bad = Tcl_NewStringObj("1 {2 3}", -1);
    Tcl_IncrRefCount(bad);
    NumArrayIterator it;
    // Set beforehand so that the check below can tell that a failed init did not store any levels.
    it.levels = nullptr;
    EXPECT_EQ(NumArrayIteratorInitObj(interp_, bad, &it), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "expected complex number but got \"2 3\"");
    EXPECT_EQ(it.levels, nullptr);
    // Without an interpreter the failure is reported by the return code alone.
    EXPECT_EQ(NumArrayIteratorInitObj(nullptr, bad, &it), TCL_ERROR);
    NumArrayIndex ind;
    EXPECT_EQ(NumArrayIndexInitObj(nullptr, bad, &ind), TCL_ERROR);
    Tcl_DecrRefCount(bad);
}

class Index : public MorlixTest {};

TEST_F(Index, AddressesOfCanonicalAndTransposedLayouts) {
    int d34[2] = {3, 4};
    NumArrayInfo *info = CreateNumArrayInfo(2, d34, NumArray_TypeDouble);
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
    NumArrayIndex ind;
    EXPECT_EQ(NumArrayIndexInit(info, buf, &ind), TCL_OK);
    // An axis that the array lacks gets stride 0, so an index given for it has no effect.
    EXPECT_EQ(ind.pitches[2], 0);
    // Strides are 32 and 8: 2 * 32 + 1 * 8 = 72. With one index only the first axis moves: 2 * 32
    // = 64.
    EXPECT_EQ(NumArrayIndex2DGetPtr(&ind, 2, 1), ind.baseptr + 72);
    EXPECT_EQ(NumArrayIndex1DGetPtr(&ind, 2), ind.baseptr + 64);
    std::swap(info->pitches[0], info->pitches[1]);
    info->offset = 8;
    // The record holds its own base pointer and strides, so it has to be filled again after the
    // layout changes.
    NumArrayIndexInit(info, buf, &ind);
    EXPECT_EQ(ind.baseptr, buf->data + 8);
    EXPECT_EQ(NumArrayIndex2DGetPtr(&ind, 2, 1), ind.baseptr + 2 * 8 + 32);
    // 1 * 8 + 1 * 32 = 40; the third index, 5, is multiplied by stride 0.
    EXPECT_EQ(NumArrayIndex3DGetPtr(&ind, 1, 1, 5), ind.baseptr + 40);
    DeleteNumArrayInfo(info);
    NumArraySharedBufferDecrRefcount(buf);
}

TEST_F(Index, FourAxesKeepOnlyThreeStrides) {
    View v({2, 3, 4, 5});
    // Fill the record's bytes so that a write past the three strides shows.
    alignas(NumArrayIndex) unsigned char raw[sizeof(NumArrayIndex)];
    memset(raw, 0xab, sizeof raw);
    NumArrayIndex *ind = reinterpret_cast<NumArrayIndex *>(raw);
    EXPECT_EQ(NumArrayIndexInit(v.info(), v.buf(), ind), TCL_OK);
    // With 8-byte elements the strides are 3 * 4 * 5 * 8 = 480, 4 * 5 * 8 = 160, 5 * 8 = 40 and 8;
    // the last one has no place in the record.
    EXPECT_EQ(ind->pitches[0], 480);
    EXPECT_EQ(ind->pitches[1], 160);
    EXPECT_EQ(ind->pitches[2], 40);
    // Covers the gap, if the platform leaves one, between the third stride and the base pointer. A
    // fourth stride would land there and replace the fill pattern.
    for (size_t b = offsetof(NumArrayIndex, pitches) + 3 * sizeof(int);
         b < offsetof(NumArrayIndex, baseptr); b++) {
        EXPECT_EQ(raw[b], 0xab) << "byte " << b;
    }
    EXPECT_EQ(ind->baseptr, v.buf()->data);
}

class Slicing : public MorlixTest {};

TEST_F(Slicing, SourceAndResultPlaceAreUntouchedOnError) {
    View v({5});
    // An address used as a marker and not dereferenced: if it is still there after the call, the
    // result place was not written.
    NumArrayInfo *sentinel = reinterpret_cast<NumArrayInfo *>(&v);
    // The axis has 5 elements, so 5 is past the end, and -6, counted from the end, lies before the
    // start. The others have a zero increment, a missing number, one slice too many, a word that
    // is no integer, limits of the int range, and text that is no list.
    const char *bad[] = {"{0 4 0}", "{0 5 1}", "{-6 0 1}", "{0 1}", "{{0 1 1}} {{0 1 1}}",
                         "{0 x 1}", "{0 -2147483648 1}", "{2147483647 0 1}", "\\{"};
    for (const char *text : bad) {
        Tcl_Obj *list = Tcl_NewStringObj(text, -1);
        Tcl_IncrRefCount(list);
        NumArrayInfo *out = sentinel;
        EXPECT_EQ(NumArrayInfoSlice(interp_, v.info(), list, &out), TCL_ERROR) << text;
        EXPECT_EQ(out, sentinel) << text;
        Tcl_DecrRefCount(list);
    }
    EXPECT_EQ(v.info()->dims[0], 5);
    EXPECT_EQ(v.info()->pitches[0], 8);
    EXPECT_EQ(v.info()->canonical, 1);
}

TEST_F(Slicing, HugeIncrementsAreComputedWide) {
    View v({5});
    struct {
        const char *list;
        int dim, pitch, offset;
    } cases[] = {
        {"{0 4 2147483647}", 1, 8, 0},
        {"{0 4 -2147483648}", 1, -8, 32},
        {"{1 3 -2147483647}", 1, -8, 24},
        {"{0 4 4}", 2, 32, 0},
        {"{0 4 -4}", 2, -32, 32},
    };
    for (auto &c : cases) {
        Tcl_Obj *list = Tcl_NewStringObj(c.list, -1);
        Tcl_IncrRefCount(list);
        NumArrayInfo *out = nullptr;
        ASSERT_EQ(NumArrayInfoSlice(interp_, v.info(), list, &out), TCL_OK) << c.list;
        EXPECT_EQ(out->nDim, 1) << c.list;
        EXPECT_EQ(out->dims[0], c.dim) << c.list;
        EXPECT_EQ(out->pitches[0], c.pitch) << c.list;
        EXPECT_EQ(out->offset, c.offset) << c.list;
        EXPECT_EQ(out->canonical, 0) << c.list;
        // Still the size of the source's storage, 5 * 8, not that of the slice.
        EXPECT_EQ(out->bufsize, 40) << c.list;
        DeleteNumArrayInfo(out);
        Tcl_DecrRefCount(list);
    }
}

TEST_F(Slicing, StartAfterStopGivesTheCanonicalEmptyArray) {
    View v({3, 4});
    // Start 2 after stop 1 empties the first axis and ends the work there. The second slice is no
    // valid triple and would raise an error if it were read.
    Tcl_Obj *list = Tcl_NewStringObj("{2 1 1} {not read}", -1);
    Tcl_IncrRefCount(list);
    NumArrayInfo *out = nullptr;
    ASSERT_EQ(NumArrayInfoSlice(interp_, v.info(), list, &out), TCL_OK);
    EXPECT_EQ(out->nDim, 1);
    EXPECT_EQ(out->dims[0], 0);
    EXPECT_EQ(out->offset, 0);
    EXPECT_EQ(out->canonical, 1);
    EXPECT_EQ(out->type, NumArray_TypeInt);
    DeleteNumArrayInfo(out);
    Tcl_DecrRefCount(list);
}

TEST_F(Slicing, OneAxisRestriction) {
    View v({3, 4});
    NumArrayInfo *w = DupNumArrayInfo(v.info());
    // Works on the layout in place. Index -1 means the last column, 3, so the offset becomes 3 * 8
    // = 24; the axis stays with length 1.
    EXPECT_EQ(NumArrayInfoSlice1Axis(nullptr, w, 1, -1, -1, 1), 0);
    EXPECT_EQ(w->nDim, 2);
    EXPECT_EQ(w->dims[1], 1);
    EXPECT_EQ(w->offset, 24);
    EXPECT_EQ(w->canonical, 1);
    // A negative increment starts at row 2, which adds 2 * 32 = 64 to the offset, and so large a
    // step leaves one row.
    EXPECT_EQ(NumArrayInfoSlice1Axis(nullptr, w, 0, 0, 2, -2147483648), 0);
    EXPECT_EQ(w->dims[0], 1);
    EXPECT_EQ(w->offset, 24 + 64);
    DeleteNumArrayInfo(w);

    // Failures change nothing and leave a message only when given an interpreter.
    w = DupNumArrayInfo(v.info());
    // A known result text shows whether a call without an interpreter leaves the interpreter's
    // result alone.
    Tcl_SetResult(interp_, const_cast<char *>("untouched"), TCL_STATIC);
    EXPECT_EQ(NumArrayInfoSlice1Axis(nullptr, w, 2, 0, 0, 1), 1);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "untouched");
    // The extreme values check that adding the axis length to a negative index, or comparing a
    // huge one, does not wrap into the valid range.
    struct { int axis, start, stop, incr; const char *msg; } bad[] = {
        {2, 0, 0, 1, "Dimension mismatch."},
        {-1, 0, 0, 1, "Dimension mismatch."},
        {0, 3, 0, 1, "Start index out of bounds"},
        {0, INT_MIN, 0, 1, "Start index out of bounds"},
        {0, 0, INT_MAX, 1, "Stop index out of bounds"},
        {1, 0, 3, 0, "Zero increment in slice"},
    };
    for (auto &b : bad) {
        EXPECT_EQ(NumArrayInfoSlice1Axis(interp_, w, b.axis, b.start, b.stop, b.incr), 1);
        EXPECT_STREQ(Tcl_GetStringResult(interp_), b.msg);
    }
    EXPECT_EQ(w->dims[0], 3);
    EXPECT_EQ(w->dims[1], 4);
    EXPECT_EQ(w->offset, 0);
    // Start after stop empties the layout, other fields kept.
    EXPECT_EQ(NumArrayInfoSlice1Axis(nullptr, w, 1, 3, 1, 0), 0);
    EXPECT_EQ(w->nDim, 1);
    EXPECT_EQ(w->dims[0], 0);
    // The stride of the first axis is kept, although axis 1 was the one sliced.
    EXPECT_EQ(w->pitches[0], 32);
    DeleteNumArrayInfo(w);
}

TEST_F(Slicing, CompatibleShapesAndStripping) {
    auto info = [](std::vector<int> d) {
        return CreateNumArrayInfo(static_cast<int>(d.size()), d.data(), NumArray_TypeInt);
    };
    // Lengths of 1 are left out before comparing, so {3, 1, 4} and {1, 3, 4, 1} both come down to
    // 3, 4. A length of 0 is not left out, and 12 elements in one axis do not match 3 x 4.
    struct { std::vector<int> a, b; int compatible; } cases[] = {
        {{3, 1, 4}, {1, 3, 4, 1}, 1}, {{3, 4}, {4, 3}, 0}, {{1}, {1, 1}, 1},
        {{3, 4}, {3, 1, 4}, 1}, {{12}, {3, 4}, 0}, {{0}, {0}, 1}, {{0}, {1}, 0},
    };
    for (auto &c : cases) {
        NumArrayInfo *a = info(c.a), *b = info(c.b);
        EXPECT_EQ(NumArrayCompatibleDimensions(a, b), c.compatible);
        // The answer must not depend on the order of the two layouts.
        EXPECT_EQ(NumArrayCompatibleDimensions(b, a), c.compatible);
        DeleteNumArrayInfo(a);
        DeleteNumArrayInfo(b);
    }
    NumArrayInfo *s = info({1, 3, 1, 4});
    // Returns the number of axes left. Strides move along with their lengths, so the axis of
    // length 3 keeps its 4 * 8 = 32.
    EXPECT_EQ(NumArrayStripSingletonDimensions(s), 2);
    EXPECT_EQ(s->dims[0], 3);
    EXPECT_EQ(s->pitches[0], 32);
    EXPECT_EQ(s->dims[1], 4);
    DeleteNumArrayInfo(s);
    s = info({1, 1});
    // One axis of length 1 is kept when nothing longer exists, so a layout does not end up without
    // axes.
    EXPECT_EQ(NumArrayStripSingletonDimensions(s), 1);
    EXPECT_EQ(s->dims[0], 1);
    EXPECT_EQ(s->pitches[0], 8);
    DeleteNumArrayInfo(s);
}

}  // namespace
