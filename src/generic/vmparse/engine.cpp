/*
 * engine.cpp --
 *
 *	The packrat engine: word stacks, the token cache, character input and
 *	tests, error records and their merging, the steps of sequences,
 *	choices and repetitions, nonterminal start/end with the packrat cache,
 *	tree building, reset and the end of a parse.
 */

#include "vmparse/engine.h"

#include "morlixInt.h"

#include <cstring>
#include <initializer_list>

namespace morlix {
namespace vmparse {

/*
 * Internal invariants are checked at run time; a violated one ends the
 * process through the host's panic function, naming the condition.
 */
#define RDE_WHERE ", in file ../../src/generic/vmparser @line %d"
// The source text of cond becomes part of the printf-style format, so a condition written with a
// percent sign would be read as a conversion.
#define RDE_ASSERT(cond, text)                                          \
    do {                                                                \
        if (!(cond)) Tcl_Panic(text " (" #cond ")" RDE_WHERE, __LINE__); \
    } while (0)
// An index that fails nothing is evaluated twice, so i and n must have no side effects; that is
// why callers test top first and change it in a separate expression.
#define RDE_RANGEOK_T(i, n, it, nt)                                              \
    do {                                                                         \
        if (!((i) >= 0 && (i) < (n)))                                            \
            Tcl_Panic("array index out of bounds: " it " >= " nt " (RANGEOK(" it \
                      "," nt "))" RDE_WHERE,                                     \
                      __LINE__);                                                 \
    } while (0)
#define RDE_RANGEOK(i, n) RDE_RANGEOK_T(i, n, #i, #n)

// rde_param_abort keeps the pointer and copies nothing, so a reason text must outlive the parse;
// constants like these do.
const char kRdeDepthMsg[] = "nesting too deep: more than 1000 levels";
const char kRdeNoMemoryMsg[] = "not enough memory to parse the text";
const char kRdeTooLargeMsg[] = "text too large to parse";

#ifdef MORLIX_TEST_HOOKS
// A negative budget means no limit. With a budget of 2, two requests go through and the third and
// later ones get null until the budget is set again.
std::atomic<int64_t> rde_alloc_budget{-1};
#endif

namespace {

/*
 * Every block of the engine comes from here: a text of any size must end
 * in the engine's message when memory is short, never in the host's panic.
 */
void *RdeAlloc(size_t n) {
#ifdef MORLIX_TEST_HOOKS
    int64_t budget = rde_alloc_budget.load(std::memory_order_relaxed);
    // A failed exchange reloads budget and tries again. A successful one leaves the value from
    // before the decrement in budget, so a budget of 1 still grants this request.
    while (budget > 0 && !rde_alloc_budget.compare_exchange_weak(budget, budget - 1)) {
    }
    if (budget == 0) return nullptr;
#endif
    return AttemptAlloc(n);
}

/* Grows a block by copying: the attempt-allocator has no reallocation of its own. */
void *Regrow(void *old, size_t oldBytes, size_t newBytes) {
    // When this fails, old is untouched and still belongs to the caller. With a null old the
    // result is simply a new block with undefined contents, so callers copy or fill before
    // reading.
    void *fresh = RdeAlloc(newBytes);
    if (fresh && old) {
        std::memcpy(fresh, old, oldBytes);
        Free(old);
    }
    return fresh;
}

// Locations and depths share the pointer-sized cells with real pointers. The signed conversion
// carries -1, the location before the first character, through unchanged.
inline void *IntCell(int64_t v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }
inline int64_t CellInt(void *c) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(c)); }

inline void ErrorRetain(ErrorState *e) {
    if (e) e->refCount++;
}

inline void ErrorClear(RdeParam *p) {
    error_state_free(p->error);
    p->error = nullptr;
}

/* Replaces the current value, keeping one reference to the new one. */
inline void SetValue(RdeParam *p, Tcl_Obj *v) {
    // A fresh object arrives with no reference and gains its first one here. The new value is
    // retained before the old one is released, because the old value may be a list holding the
    // last reference to the new one.
    if (v == p->value) return;
    if (v) Tcl_IncrRefCount(v);
    if (p->value) Tcl_DecrRefCount(p->value);
    p->value = v;
}

// A null top, as reported while cells are lost, reads as 0. That number is a placeholder,
// tolerable because the parse has already been aborted by then.
inline int64_t TopInt(RdeStack *s) { return CellInt(rde_stack_top(s)); }

/* A cell that cannot be stored cuts the parse short; the stack stays balanced (lost cells). */
inline void Push(RdeParam *p, RdeStack *s, void *item) {
    // The item's reference passes to the stack even when the push fails, since rde_stack_push then
    // frees it; callers must not release it again.
    if (!rde_stack_push(s, item)) rde_param_abort(p, kRdeNoMemoryMsg);
}
inline int64_t PopInt(RdeStack *s) {
    int64_t v = TopInt(s);
    rde_stack_pop(s, 1);
    return v;
}

void ast_node_free(void *node) { Tcl_DecrRefCount(static_cast<Tcl_Obj *>(node)); }

/*
 * Byte length of the character at s, never beyond end (the zero byte there
 * stops a truncated sequence).  ch carries the previous character of the
 * walk: with 16-bit Tcl_UniChar a four-byte sequence decodes as a high
 * surrogate of 1 byte, and only the following call, which sees that
 * surrogate in ch, takes the other 3 bytes as its low half.
 */
inline int64_t CharBytes(const char *s, const char *end, Tcl_UniChar &ch) {
    int64_t n = Tcl_UtfToUniChar(s, &ch);
    // Counting at least one byte keeps the walks in rde_tc_append moving forward.
    if (n < 1) n = 1;
    if (n > end - s) n = end - s;
    return n;
}

} // namespace

/* ---- Word stacks ---- */

RdeStack *rde_stack_new(RdeStackFreeProc freeCellProc) {
    RdeStack *s = static_cast<RdeStack *>(RdeAlloc(sizeof(RdeStack)));
    if (!s) return nullptr;
    s->max = 256;
    s->top = 0;
    s->lost = 0;
    s->freeCellProc = freeCellProc;
    s->cell = static_cast<void **>(RdeAlloc(sizeof(void *) * s->max));
    // Nothing is left allocated on failure, so a caller needs to test just the returned pointer.
    if (!s->cell) {
        Free(s);
        return nullptr;
    }
    return s;
}

void rde_stack_del(RdeStack *s) {
    if (s->freeCellProc) {
        for (int64_t i = 0; i < s->top; i++) {
            RDE_RANGEOK(i, s->max);
            s->freeCellProc(s->cell[i]);
        }
    }
    Free(s->cell);
    Free(s);
}

bool rde_stack_reserve(RdeStack *s, int64_t n) {
    if (n <= s->max) return true;
    // Doubling keeps repeated pushes cheap, and a larger demand is met exactly: from 256 cells,
    // asking for 257 gives 512, while asking for 1000 gives 1000. On failure the stack stays as it
    // was.
    int64_t want = s->max ? 2 * s->max : 256;
    if (want < n) want = n;
    // Tested before the multiplication below, which could otherwise wrap to a small size where
    // size_t is 32 bits wide.
    if (static_cast<uint64_t>(want) > SIZE_MAX / sizeof(void *)) return false;
    void *cells = Regrow(s->cell, sizeof(void *) * s->top, sizeof(void *) * want);
    if (!cells) return false;
    s->cell = static_cast<void **>(cells);
    s->max = want;
    return true;
}

bool rde_stack_push(RdeStack *s, void *item) {
    // Once a cell is lost every later one is too: the stored cells stay below.
    if (s->lost || (s->top >= s->max && !rde_stack_reserve(s, s->top + 1))) {
        // The push still counts towards the depth, so the matching pop finds something to take and
        // the steps of an aborted parse can unwind in their normal order.
        s->lost++;
        if (s->freeCellProc) s->freeCellProc(item);
        return false;
    }
    RDE_RANGEOK(s->top, s->max);
    s->cell[s->top++] = item;
    return true;
}

void *rde_stack_top(RdeStack *s) {
    if (s->lost) return nullptr;
    // An empty stack gives index -1 and panics here; reading the top requires at least one earlier
    // push.
    RDE_RANGEOK_T(s->top - 1, s->max, "s->top-1", "s->max");
    return s->cell[s->top - 1];
}

void rde_stack_pop(RdeStack *s, int64_t n) {
    RDE_ASSERT(n >= 0, "Bad pop count");
    // Lost cells lie above the stored ones, so they are popped first. With 5 stored and 2 lost,
    // popping 3 uses up both lost cells and then one stored cell, leaving 4.
    const int64_t fromLost = n < s->lost ? n : s->lost;
    s->lost -= fromLost;
    n -= fromLost;
    if (n == 0) return;
    if (!s->freeCellProc) {
        s->top -= n;
        // Checked after the subtraction: popping more than was pushed makes top negative and ends
        // in the panic.
        RDE_RANGEOK(s->top, s->max);
        return;
    }
    while (n-- > 0) {
        s->top--;
        RDE_RANGEOK(s->top, s->max);
        s->freeCellProc(s->cell[s->top]);
    }
}

void rde_stack_trim(RdeStack *s, int64_t n) {
    RDE_ASSERT(n >= 0, "Bad trimsize");
    // Depth here means stored plus lost. With 10 stored and 4 lost, trimming to 12 keeps all 10
    // and leaves 2 lost, while trimming to 8 forgets the lost cells and then cuts the stored ones.
    if (s->lost) {
        if (n >= s->top) {
            if (n - s->top < s->lost) s->lost = n - s->top;
            return;
        }
        s->lost = 0;
    }
    if (!s->freeCellProc) {
        // The depth is set outright, so n must not be above the current top.
        s->top = n;
        return;
    }
    while (s->top > n) {
        s->top--;
        RDE_RANGEOK(s->top, s->max);
        s->freeCellProc(s->cell[s->top]);
    }
}

/* ---- Token cache ---- */

RdeTokenCache *rde_tc_new() {
    RdeTokenCache *tc = static_cast<RdeTokenCache *>(RdeAlloc(sizeof(RdeTokenCache)));
    if (!tc) return nullptr;
    tc->max = 256;
    tc->num = 0;
    tc->str = static_cast<char *>(RdeAlloc(tc->max));
    // The offset stack has one cell for each cached character, holding the byte where it begins.
    // It needs no free procedure because its cells are plain numbers.
    tc->off = tc->str ? rde_stack_new(nullptr) : nullptr;
    if (!tc->off) {
        if (tc->str) Free(tc->str);
        Free(tc);
        return nullptr;
    }
    tc->str[0] = '\0';
    return tc;
}

void rde_tc_del(RdeTokenCache *tc) {
    rde_stack_del(tc->off);
    Free(tc->str);
    Free(tc);
}

char *rde_tc_append(RdeTokenCache *tc, const char *string, int64_t len) {
    size_t n = len < 0 ? std::strlen(string) : static_cast<size_t>(len);
    if (n == 0) return tc->str + tc->num;
    // Written as a subtraction so that the sum cannot overflow; it relies on num never exceeding
    // the limit. A null return leaves the cached text and its offsets as they were.
    if (n > kRdeMaxTokenBytes - tc->num) return nullptr;

    size_t start = tc->num;
    // Equality also grows the buffer, because the closing zero byte needs a place. With 250 bytes
    // used of 256, adding 10 gives a buffer of 2 * 256 + 10 = 522 bytes.
    if (start + n >= tc->max) {
        size_t grown = (tc->max ? 2 * tc->max : 256) + n;
        // The extra byte is for the closing zero. The capped size still suffices, since start + n
        // was checked against the limit above.
        if (grown > kRdeMaxTokenBytes + 1) grown = kRdeMaxTokenBytes + 1;
        // Growing frees the old buffer, so string must not point into the cache, and earlier
        // pointers into it, such as CC, become stale until they are set again.
        void *bytes = Regrow(tc->str, tc->num + 1, grown);
        if (!bytes) return nullptr;
        tc->str = static_cast<char *>(bytes);
        tc->max = grown;
    }
    std::memcpy(tc->str + start, string, n);
    tc->str[start + n] = '\0';

    /* Decode once now, so later visits find each character by index. */
    const char *end = tc->str + start + n;
    int64_t chars = 0;
    Tcl_UniChar ch = 0;
    for (const char *c = tc->str + start; c < end; c += CharBytes(c, end, ch)) chars++;
    // Space for all the new offsets is secured before num changes. The pushes below then cannot
    // fail halfway and leave text without its offsets.
    if (!rde_stack_reserve(tc->off, tc->off->top + chars)) {
        // Puts the terminator back where the old text ended, undoing the copy above.
        tc->str[start] = '\0';
        return nullptr;
    }
    tc->num += n;
    RDE_RANGEOK_T(static_cast<int64_t>(tc->num), static_cast<int64_t>(tc->max), "tc->num", "tc->max");

    int64_t off = static_cast<int64_t>(start);
    RDE_RANGEOK_T(off, static_cast<int64_t>(tc->max), "off", "tc->max");
    int64_t last = static_cast<int64_t>(start + n);
    RDE_RANGEOK_T(last - 1, static_cast<int64_t>(tc->num), "off+len-1", "tc->num");
    // The second walk must begin with the same ch as the first, or it could split the bytes
    // differently and push another number of offsets than was reserved.
    ch = 0;
    while (off < last) {
        RDE_RANGEOK_T(off, static_cast<int64_t>(tc->num), "off", "tc->num");
        // Offsets count from the start of the whole cache. Characters of 1, 2 and 1 bytes appended
        // to an empty cache give 0, 1 and 3, with num at 4.
        rde_stack_push(tc->off, IntCell(off));
        off += CharBytes(tc->str + off, end, ch);
    }
    return tc->str + start;
}

/* ---- Error records ---- */

struct RdeErrorPool::Block {
    // Records are handed out by address and never move; more demand adds another block instead of
    // growing this one.
    static constexpr int kRecords = 512;
    Block *next;
    ErrorState rec[kRecords];
};

namespace {

void ErrorPoolInit(RdeErrorPool *pool) {
    pool->freeList = nullptr;
    pool->blocks = nullptr;
    pool->live = 0;
}

ErrorState *ErrorPoolTake(RdeErrorPool *pool) {
    if (!pool->freeList) {
        auto *b = static_cast<RdeErrorPool::Block *>(RdeAlloc(sizeof(RdeErrorPool::Block)));
        if (!b) return nullptr;
        b->next = pool->blocks;
        pool->blocks = b;
        // Linked from the back, so that records are then taken in ascending address order. Apart
        // from pool, a taken record holds stale contents, which error_set overwrites.
        for (int i = RdeErrorPool::Block::kRecords - 1; i >= 0; i--) {
            b->rec[i].nextFree = pool->freeList;
            pool->freeList = &b->rec[i];
        }
    }
    ErrorState *e = pool->freeList;
    pool->freeList = e->nextFree;
    pool->live++;
    e->pool = pool;
    return e;
}

/* Between parses no record is held: a big parse gives back all blocks but one. */
void ErrorPoolShrink(RdeErrorPool *pool) {
    // A block may go only when no record is in use, since holders keep plain pointers into it.
    // rde_param_reset therefore clears the state, the cache and the error stack before it calls
    // this.
    if (pool->live != 0 || !pool->blocks || !pool->blocks->next) return;
    for (RdeErrorPool::Block *b = pool->blocks->next, *n; b; b = n) {
        n = b->next;
        Free(b);
    }
    RdeErrorPool::Block *keep = pool->blocks;
    keep->next = nullptr;
    // The old free list runs through the blocks just freed, so it is dropped and built anew from
    // the kept block.
    pool->freeList = nullptr;
    for (int i = RdeErrorPool::Block::kRecords - 1; i >= 0; i--) {
        keep->rec[i].nextFree = pool->freeList;
        pool->freeList = &keep->rec[i];
    }
}

void ErrorPoolDelete(RdeErrorPool *pool) {
    // Blocks are freed whatever live says; every reference must have been dropped before, as a
    // later error_state_free would write into freed memory.
    for (RdeErrorPool::Block *b = pool->blocks, *n; b; b = n) {
        n = b->next;
        Free(b);
    }
    ErrorPoolInit(pool);
}

} // namespace

void error_state_free(void *es) {
    ErrorState *e = static_cast<ErrorState *>(es);
    // Null is an ordinary cell of the error stack, meaning that no error was recorded, so freeing
    // it must do nothing.
    if (!e) return;
    if (--e->refCount > 0) return;
    RdeErrorPool *pool = e->pool;
    e->nextFree = pool->freeList;
    pool->freeList = e;
    pool->live--;
}

void error_set(RdeParam *p, int64_t s) {
    RDE_RANGEOK(s, p->numstr);
    error_state_free(p->error);
    ErrorState *e = ErrorPoolTake(&p->errors);
    p->error = e;
    if (!e) {
        // No record: the parse ends; what it expected no longer matters.
        rde_param_abort(p, kRdeNoMemoryMsg);
        return;
    }
    e->refCount = 1;
    // Records loc as it stands at the call. TestOutcome therefore calls this before stepping back,
    // and error_nonterminal overwrites the field afterwards.
    e->loc = static_cast<int32_t>(p->loc);
    e->msg.clear();
    e->msg.add(s);
}

/* ---- Cache entry arena ---- */

struct RdeArena::Chunk {
    // The lists in nc point straight at these entries. A full chunk is joined by a new one at the
    // head and is never moved, so those pointers stay valid.
    static constexpr size_t kEntries = 2048;
    Chunk *next;
    size_t used;
    NonterminalCacheEntry entry[kEntries];
};

namespace {

NonterminalCacheEntry *ArenaTake(RdeArena *a) {
    if (!a->head || a->head->used == RdeArena::Chunk::kEntries) {
        auto *c = static_cast<RdeArena::Chunk *>(RdeAlloc(sizeof(RdeArena::Chunk)));
        if (!c) return nullptr;
        c->next = a->head;
        c->used = 0;
        a->head = c;
    }
    // The entry comes back unset but already counted in used, and nc_clear reads every counted
    // entry. CacheGet must therefore fill it before anything else can happen.
    return &a->head->entry[a->head->used++];
}

/* Empties the arena, keeping one chunk for the next parse. */
void ArenaClear(RdeArena *a, bool keepOne) {
    // This releases memory but not the values and errors that entries refer to; nc_clear drops
    // those references first.
    RdeArena::Chunk *keep = keepOne ? a->head : nullptr;
    for (RdeArena::Chunk *c = keep ? keep->next : a->head, *n; c; c = n) {
        n = c->next;
        Free(c);
    }
    if (keep) {
        keep->next = nullptr;
        keep->used = 0;
    }
    a->head = keep;
}

} // namespace

/* ---- State ---- */

RdeParam *rde_param_new(int64_t nstr, const char *const *strings) {
    RdeParam *p = static_cast<RdeParam *>(RdeAlloc(sizeof(RdeParam)));
    if (!p) return nullptr;
    p->tc = rde_tc_new();
    p->locStack = rde_stack_new(nullptr);
    p->errorStack = rde_stack_new(error_state_free);
    p->astStack = rde_stack_new(ast_node_free);
    p->markStack = rde_stack_new(nullptr);
    // All five parts are requested before the one check, so the cleanup has to cope with any mix
    // of present and missing parts.
    if (!p->tc || !p->locStack || !p->errorStack || !p->astStack || !p->markStack) {
        if (p->tc) rde_tc_del(p->tc);
        for (RdeStack *s : {p->locStack, p->errorStack, p->astStack, p->markStack}) {
            if (s) rde_stack_del(s);
        }
        Free(p);
        return nullptr;
    }
    p->channel = nullptr;
    // One object is reused for all channel reads; the reference taken here keeps it alive until
    // rde_param_del.
    p->readObj = Tcl_NewObj();
    Tcl_IncrRefCount(p->readObj);
    p->CC = nullptr;
    p->CC_len = 0;
    // Location is the index of the last character consumed, so -1 means none yet;
    // rde_param_i_input_next advances before it reads.
    p->loc = -1;
    p->error = nullptr;
    p->status = 0;
    p->value = nullptr;
    p->nc = nullptr;
    p->ncSize = 0;
    p->ncUsed = 0;
    p->ncArena.head = nullptr;
    ErrorPoolInit(&p->errors);
    p->numstr = nstr;
    // The table is kept by pointer, so it must outlive the state. Symbol and message ids both
    // index it.
    p->strings = strings;
    p->cmd = nullptr;
    p->eof = false;
    p->abort = nullptr;
    p->depth = 0;
    p->interp = nullptr;
    p->busy = false;
    p->deleted = false;
    return p;
}

void rde_param_del(RdeParam *p) {
    // The order matters: the state, the cache and the error stack all give their records back to
    // the pool, so the pool goes last, just before p itself.
    ErrorClear(p);
    SetValue(p, nullptr);
    // Releases what the entries hold while they still exist; the arena itself is freed further
    // down.
    nc_clear(p);
    if (p->nc) Free(p->nc);
    rde_tc_del(p->tc);
    rde_stack_del(p->errorStack);
    rde_stack_del(p->locStack);
    rde_stack_del(p->astStack);
    rde_stack_del(p->markStack);
    Tcl_DecrRefCount(p->readObj);
    ArenaClear(&p->ncArena, false);
    ErrorPoolDelete(&p->errors);
    Free(p);
}

void rde_param_reset(RdeParam *p, Tcl_Channel chan) {
    p->channel = chan;
    p->loc = -1;
    p->status = 0;
    p->CC = nullptr;
    p->CC_len = 0;
    ErrorClear(p);
    SetValue(p, nullptr);
    nc_clear(p);
    p->tc->num = 0;
    p->tc->str[0] = '\0';
    // Trimming to 0 also resets the count of lost cells, so a stack that ran out of memory in one
    // parse can be used again in the next.
    rde_stack_trim(p->tc->off, 0);
    rde_stack_trim(p->errorStack, 0);
    rde_stack_trim(p->locStack, 0);
    rde_stack_trim(p->astStack, 0);
    rde_stack_trim(p->markStack, 0);
    ErrorPoolShrink(&p->errors);
    p->eof = false;
    p->abort = nullptr;
    p->depth = 0;
}

void rde_param_abort(RdeParam *p, const char *why) {
    // The first reason wins, since later ones are usually consequences of it. Setting eof below
    // stops further reads from the channel.
    if (!p->abort) p->abort = why;
    p->eof = true;
}

/* ---- Character input ---- */

namespace {

/* Reads the next character from the channel into the cache; false when there is none. */
bool ReadChannelChar(RdeParam *p) {
    if (p->eof || !p->channel) {
        p->eof = true;
        return false;
    }
    // One character is read, replacing the previous contents of readObj. A read error and the end
    // of input both return less than 1 and are treated alike.
    if (Tcl_Eof(p->channel) || Tcl_ReadChars(p->channel, p->readObj, 1, 0) < 1) {
        p->eof = true;
        return false;
    }
    /* A reflected channel runs scripts inside the read; they may have pulled the ground away. */
    if (p->deleted) {
        rde_param_abort(p, "parser deleted during the parse");
        return false;
    }
    if (p->interp && !Tcl_IsChannelRegistered(p->interp, p->channel)) {
        rde_param_abort(p, "channel closed during the parse");
        return false;
    }
    int len;
    const char *bytes = Tcl_GetStringFromObj(p->readObj, &len);
    // rde_tc_append returns null both for too much text and for too little memory; testing the
    // size first lets each case report its own reason.
    if (static_cast<size_t>(len) > kRdeMaxTokenBytes - p->tc->num) {
        rde_param_abort(p, kRdeTooLargeMsg);
        return false;
    }
    const char *at = rde_tc_append(p->tc, bytes, len);
    if (!at || len < 1) {
        rde_param_abort(p, kRdeNoMemoryMsg);
        return false;
    }
    p->CC = at;
    p->CC_len = len;
    return true;
}

} // namespace

void rde_param_i_input_next(RdeParam *p, int64_t m) {
    RDE_RANGEOK(m, p->numstr);
    // If no character follows, loc stays one ahead and the error is recorded there. The caller
    // returns to its own start, normally through the location stack.
    p->loc++;
    RdeTokenCache *tc = p->tc;
    int64_t oc = rde_tc_size(tc);
    /* A parse cut short finds no more characters, cached or not, so it unwinds at once. */
    if (p->loc < oc && !p->abort) {
        int64_t at = p->loc;
        RDE_RANGEOK(at, oc);
        int64_t off = CellInt(tc->off->cell[at]);
        // A character ends where the next begins, and the last one ends at num. With offsets 0, 1,
        // 3 and num 4, character 1 covers bytes 1 to 2 and character 2 covers byte 3.
        int64_t end = at + 1 < oc ? CellInt(tc->off->cell[at + 1]) : static_cast<int64_t>(tc->num);
        RDE_RANGEOK_T(off, static_cast<int64_t>(tc->num), "off", "tc->num");
        RDE_RANGEOK_T(end - 1, static_cast<int64_t>(tc->num), "end-1", "tc->num");
        p->CC = tc->str + off;
        p->CC_len = end - off;
    } else if (!ReadChannelChar(p)) {
        p->status = 0;
        error_set(p, m);
        return;
    }
    p->status = 1;
    ErrorClear(p);
}

namespace {

inline void TestOutcome(RdeParam *p, bool ok, int64_t m) {
    p->status = ok;
    if (ok) {
        ErrorClear(p);
    } else {
        // The error is recorded before loc steps back, so it names the rejected character. Reading
        // character 5 from location 4 and rejecting it leaves the error at 5 and loc at 4.
        error_set(p, m);
        p->loc--;
    }
}

template <int (*Pred)(int)> inline void NextClass(RdeParam *p, int64_t id) {
    rde_param_i_input_next(p, id);
    if (!p->status) return;
    RDE_RANGEOK(id, p->numstr);
    Tcl_UniChar ch = 0;
    Tcl_UtfToUniChar(p->CC, &ch);
    TestOutcome(p, Pred(ch) != 0, id);
}

int IsAlpha(int ch) { return Tcl_UniCharIsAlpha(ch); }
int IsAlnum(int ch) { return Tcl_UniCharIsAlnum(ch); }
int IsSpace(int ch) { return Tcl_UniCharIsSpace(ch); }

} // namespace

// Accepts the ASCII digits alone, unlike Tcl's own digit test, which also takes decimal digits of
// other scripts.
int UniCharIsDecDigit(int character) { return character >= '0' && character <= '9'; }

void rde_param_i_test_char(RdeParam *p, const char *c, int64_t msg) {
    RDE_RANGEOK(msg, p->numstr);
    // Compares one character, not one byte, so c may be longer; rde_param_i_next_str relies on
    // this by passing the rest of its string.
    TestOutcome(p, Tcl_UtfNcmp(p->CC, c, 1) == 0, msg);
}

void rde_param_i_next_char(RdeParam *p, const char *c, int64_t m) {
    rde_param_i_input_next(p, m);
    if (!p->status) return;
    rde_param_i_test_char(p, c, m);
}

void rde_param_i_next_str(RdeParam *p, const char *str, int64_t m) {
    // A partial match must consume nothing, yet the error stays where it happened. Matching "abc"
    // from location 4 against "abx" records the error at 7 and returns loc to 4. An empty str
    // leaves the state unchanged.
    int64_t at = p->loc;
    for (; *str; str = Tcl_UtfNext(str)) {
        rde_param_i_next_char(p, str, m);
        if (!p->status) {
            p->loc = at;
            return;
        }
    }
}

void rde_param_i_next_class(RdeParam *p, const char *cls, int64_t m) {
    rde_param_i_input_next(p, m);
    if (!p->status) return;
    // The character is read once and compared with each member of cls in turn; an empty cls
    // rejects whatever was read.
    for (; *cls; cls = Tcl_UtfNext(cls)) {
        if (Tcl_UtfNcmp(p->CC, cls, 1) == 0) {
            TestOutcome(p, true, m);
            return;
        }
    }
    TestOutcome(p, false, m);
}

void rde_param_i_next_ddigit(RdeParam *p, int64_t m) { NextClass<UniCharIsDecDigit>(p, m); }
void rde_param_i_next_alpha(RdeParam *p, int64_t m) { NextClass<IsAlpha>(p, m); }
void rde_param_i_next_alnum(RdeParam *p, int64_t m) { NextClass<IsAlnum>(p, m); }
void rde_param_i_next_space(RdeParam *p, int64_t m) { NextClass<IsSpace>(p, m); }

/* ---- Backtracking and error merging ---- */

void rde_param_i_error_pop_merge(RdeParam *p) {
    // The furthest failure is the one worth reporting. A saved error at 7 beats a current one at
    // 5, and two at 7 join their message sets. Lost cells make the top null, which leads to the
    // plain pop, so the direct decrements below always act on a stored cell.
    ErrorState *t = static_cast<ErrorState *>(rde_stack_top(p->errorStack));
    ErrorState *e = p->error;
    if (t == e || !t) {
        rde_stack_pop(p->errorStack, 1);
    } else if (!e) {
        p->errorStack->top--; /* the stack's reference passes to the state */
        p->error = t;
    } else if (t->loc < e->loc) {
        rde_stack_pop(p->errorStack, 1);
    } else if (t->loc > e->loc) {
        p->errorStack->top--;
        error_state_free(e);
        p->error = t;
    } else {
        // The union is written into the current record itself, so other holders of that record see
        // the larger set too.
        e->msg.unite(t->msg);
        rde_stack_pop(p->errorStack, 1);
    }
}

namespace {
inline void PushError(RdeParam *p) {
    // Retained before the push: the stack and the state each own a reference, and a failed push
    // gives one back.
    ErrorRetain(p->error);
    Push(p, p->errorStack, p->error);
}
inline void TrimAstTo(RdeParam *p, int64_t depth) { rde_stack_trim(p->astStack, depth); }
} // namespace

void rde_param_i_loc_push(RdeParam *p) { Push(p, p->locStack, IntCell(p->loc)); }

void rde_param_i_state_push_2(RdeParam *p) {
    rde_param_i_loc_push(p);
    PushError(p);
}

void rde_param_i_state_push_void(RdeParam *p) {
    rde_param_i_loc_push(p);
    // The construct starts without an error, and the null cell keeps the error stack in step with
    // the location stack for the later merge.
    ErrorClear(p);
    Push(p, p->errorStack, nullptr);
}

void rde_param_i_state_push_value(RdeParam *p) {
    // Remembers how many nodes existed before the construct, so that a failure can remove exactly
    // those added since.
    Push(p, p->markStack, IntCell(rde_stack_depth(p->astStack)));
    rde_param_i_state_push_void(p);
}

void rde_param_i_state_merge_void(RdeParam *p) {
    rde_param_i_error_pop_merge(p);
    if (!p->status) p->loc = TopInt(p->locStack);
    rde_stack_pop(p->locStack, 1);
}

void rde_param_i_state_merge_value(RdeParam *p) {
    rde_param_i_error_pop_merge(p);
    if (!p->status) {
        TrimAstTo(p, TopInt(p->markStack));
        p->loc = TopInt(p->locStack);
    }
    rde_stack_pop(p->markStack, 1);
    rde_stack_pop(p->locStack, 1);
}

void rde_param_i_state_merge_ok(RdeParam *p) {
    rde_param_i_error_pop_merge(p);
    if (!p->status) {
        // An optional part that fails still counts as success with nothing consumed. Its error
        // survives the merge, because it may explain a failure further on.
        p->status = 1;
        p->loc = TopInt(p->locStack);
    }
    rde_stack_pop(p->locStack, 1);
}

namespace {

/*
 * After an element of a sequence: on success the next element starts
 * (opening a mark when it is the first to make nodes); on failure the
 * sequence is undone and left.
 */
int SeqStep(RdeParam *p, bool openMark, bool madeNodes) {
    rde_param_i_error_pop_merge(p);
    if (p->status) {
        if (openMark) Push(p, p->markStack, IntCell(rde_stack_depth(p->astStack)));
        // The merged error becomes the saved one for the next element, whose own step pops it
        // again. A return of 0 means go on with the sequence, 1 means leave it.
        PushError(p);
        return 0;
    }
    // A mark exists only once node-making elements were reached, so a failure among the leading
    // void elements must not pop one.
    if (madeNodes) TrimAstTo(p, PopInt(p->markStack));
    p->loc = PopInt(p->locStack);
    return 1;
}

/*
 * After an alternative of a choice: on success the choice is decided; on
 * failure the next alternative starts where this one did (popMark: it
 * makes no nodes, so the choice goes on as a void one).
 */
int BraStep(RdeParam *p, bool value, bool popMark) {
    rde_param_i_error_pop_merge(p);
    if (p->status) {
        if (value) rde_stack_pop(p->markStack, 1);
        rde_stack_pop(p->locStack, 1);
        return 1;
    }
    // Nodes of the failed alternative go in either case. The mark is kept while the next
    // alternative makes nodes as well, and popped when it makes none.
    if (value) TrimAstTo(p, popMark ? PopInt(p->markStack) : TopInt(p->markStack));
    p->loc = TopInt(p->locStack);
    PushError(p);
    return 0;
}

} // namespace

int rde_param_i_seq_void2void(RdeParam *p) { return SeqStep(p, false, false); }
int rde_param_i_seq_void2value(RdeParam *p) { return SeqStep(p, true, false); }
int rde_param_i_seq_value2value(RdeParam *p) { return SeqStep(p, false, true); }
int rde_param_i_bra_void2void(RdeParam *p) { return BraStep(p, false, false); }
int rde_param_i_bra_value2value(RdeParam *p) { return BraStep(p, true, false); }
int rde_param_i_bra_value2void(RdeParam *p) { return BraStep(p, true, true); }

int rde_param_i_kleene_close(RdeParam *p) {
    // A successful round returns 0, asking for another. A failed round returns 1 with status set
    // to 1 and loc back at the start of that round, since a repetition ends well wherever it
    // stops.
    int64_t stat = p->status;
    rde_param_i_error_pop_merge(p);
    if (stat) {
        rde_stack_pop(p->locStack, 1);
        return 0;
    }
    p->status = 1;
    p->loc = PopInt(p->locStack);
    return 1;
}

int rde_param_i_kleene_abort(RdeParam *p) {
    // Serves a repetition that needs at least one match: failure leaves status at 0 and returns 1.
    // The error stack is not touched, so this pairs with a location push alone.
    if (p->status) {
        rde_stack_pop(p->locStack, 1);
        return 0;
    }
    p->loc = PopInt(p->locStack);
    return 1;
}

void rde_param_i_notahead_exit(RdeParam *p) {
    // Lookahead consumes nothing, so loc returns to the start on either outcome, and the status is
    // inverted: a match of the inner expression is a failure here.
    p->loc = PopInt(p->locStack);
    p->status = !p->status;
}

/* ---- Packrat cache ---- */

namespace {

inline NonterminalCacheEntry *CacheFind(RdeParam *p, int64_t loc, int64_t s) {
    // Location -1 is a valid start and maps to slot 0. Slots from ncUsed upward hold undefined
    // memory, so the bound is ncUsed and not ncSize.
    const int64_t slot = loc + 1;
    if (slot < 0 || slot >= p->ncUsed) return nullptr;
    for (NonterminalCacheEntry *e = p->nc[slot]; e; e = e->next) {
        if (e->symbol == s) return e;
    }
    return nullptr;
}

/* The entry at (loc, s), made when missing; NULL when memory is short. */
NonterminalCacheEntry *CacheGet(RdeParam *p, int64_t loc, int64_t s) {
    if (NonterminalCacheEntry *e = CacheFind(p, loc, s)) return e;
    const int64_t slot = loc + 1;
    RDE_ASSERT(slot >= 0, "Bad cache location");
    if (slot >= p->ncSize) {
        int64_t want = p->ncSize ? 2 * p->ncSize : 256;
        if (want <= slot) want = slot + 1;
        if (static_cast<uint64_t>(want) > SIZE_MAX / sizeof(void *)) return nullptr;
        void *grown = Regrow(p->nc, sizeof(void *) * p->ncUsed, sizeof(void *) * want);
        if (!grown) return nullptr;
        p->nc = static_cast<NonterminalCacheEntry **>(grown);
        p->ncSize = want;
    }
    // Taken after the table has grown, so no failure can follow and leave an unfilled entry for
    // nc_clear to walk over.
    NonterminalCacheEntry *entry = ArenaTake(&p->ncArena);
    if (!entry) return nullptr;
    // Slots between the last one in use and this one start empty.
    for (; p->ncUsed <= slot; p->ncUsed++) p->nc[p->ncUsed] = nullptr;
    entry->next = p->nc[slot];
    entry->value = nullptr;
    entry->error = nullptr;
    entry->end = -1;
    // The id must fit in 16 bits, or CacheFind would not recognise the entry again.
    entry->symbol = static_cast<int16_t>(s);
    entry->status = 0;
    p->nc[slot] = entry;
    return entry;
}

} // namespace

void nc_clear(RdeParam *p) {
    // Every entry lives in the arena: walking it reaches each one once.
    for (RdeArena::Chunk *c = p->ncArena.head; c; c = c->next) {
        for (size_t i = 0; i < c->used; i++) {
            error_state_free(c->entry[i].error);
            if (c->entry[i].value) Tcl_DecrRefCount(c->entry[i].value);
        }
    }
    // The table keeps its memory, but every slot now counts as unused and is set to null by
    // CacheGet before it is read again.
    p->ncUsed = 0;
    ArenaClear(&p->ncArena, true);
}

/* ---- Nonterminals ---- */

int rde_param_i_symbol_restore(RdeParam *p, int64_t s) {
    NonterminalCacheEntry *entry = CacheFind(p, p->loc, s);
    if (!entry) return 0;
    // Failures are cached as well as successes, so a hit replaces location, status, error and
    // value together. A return of 1 tells the caller to skip the nonterminal's body.
    p->loc = entry->end;
    p->status = entry->status;
    ErrorRetain(entry->error);
    error_state_free(p->error);
    p->error = entry->error;
    SetValue(p, entry->value);
    return 1;
}

int rde_param_i_symbol_void_start(RdeParam *p, int64_t s) {
    if (rde_param_i_symbol_restore(p, s)) return 1;
    rde_param_i_loc_push(p);
    return 0;
}

namespace {
inline void PushValue(RdeParam *p) {
    // Needs a non-null value: a symbol that comes through here must have been given a node on
    // success.
    Tcl_IncrRefCount(p->value);
    Push(p, p->astStack, p->value);
}
} // namespace

int rde_param_i_symbol_start(RdeParam *p, int64_t s) {
    if (rde_param_i_symbol_restore(p, s)) {
        // A cache hit has to leave the same node on the stack as a real parse would, because the
        // enclosing sequence collects its children there.
        if (p->status) PushValue(p);
        return 1;
    }
    rde_param_i_loc_push(p);
    return 0;
}

int rde_param_i_symbol_start_d(RdeParam *p, int64_t s) {
    if (rde_param_i_symbol_start(p, s)) return 1;
    // On a miss the mark is left open; the ending functions with _d_ in their names pop it.
    Push(p, p->markStack, IntCell(rde_stack_depth(p->astStack)));
    return 0;
}

void rde_param_i_symbol_save(RdeParam *p, int64_t s) {
    // The key is the nonterminal's start, still on top of the location stack, so this must run
    // before that cell is popped.
    NonterminalCacheEntry *entry = CacheGet(p, TopInt(p->locStack), s);
    if (!entry) {
        rde_param_abort(p, kRdeNoMemoryMsg);
        return;
    }
    entry->end = static_cast<int32_t>(p->loc);
    entry->status = static_cast<int16_t>(p->status);
    if (entry->value != p->value) {
        if (p->value) Tcl_IncrRefCount(p->value);
        if (entry->value) Tcl_DecrRefCount(entry->value);
        entry->value = p->value;
    }
    if (entry->error != p->error) {
        ErrorRetain(p->error);
        error_state_free(entry->error);
        entry->error = p->error;
    }
}

void rde_param_i_error_nonterminal(RdeParam *p, int64_t m) {
    if (!p->error) return;
    int64_t pos = TopInt(p->locStack) + 1;
    // A nonterminal that failed on its very first character is reported by its own message instead
    // of its parts. Started at 4, an error at 5 is replaced, while one at 7 shows progress inside
    // and stays.
    if (p->error->loc != pos) return;
    error_set(p, m);
    // error_set used the current loc, which may have moved on, so the start position is put in its
    // place.
    if (p->error) p->error->loc = static_cast<int32_t>(pos);
}

void rde_param_i_value_leaf(RdeParam *p, int64_t s) {
    RDE_RANGEOK(s, p->numstr);
    Tcl_Obj *ov[3];
    ov[0] = Tcl_NewStringObj(p->strings[s], -1);
    // Both positions are inclusive. Started at 4 with loc now 7, the node spans 5 to 7; an empty
    // match there gives 5 to 4.
    ov[1] = Tcl_NewIntObj(static_cast<int>(TopInt(p->locStack) + 1));
    ov[2] = Tcl_NewIntObj(static_cast<int>(p->loc));
    SetValue(p, Tcl_NewListObj(3, ov));
}

void rde_param_i_value_reduce(RdeParam *p, int64_t s) {
    RDE_RANGEOK(s, p->numstr);
    int64_t d = TopInt(p->markStack);
    int64_t ac = p->astStack->top;
    // Lost cells exist only in a parse being cut short, whose nodes are never seen.
    if (p->abort && d > ac) d = ac;
    int64_t nnew = ac - d;
    RDE_ASSERT(nnew >= 0, "Bad number of elements to reduce");

    /* A sequence of many statements reduces many children at once. */
    Tcl_Obj *local[16];
    Tcl_Obj **ov = local;
    // Name, start and end take three of the 16 local places, so up to 13 children need no
    // allocation and the 14th child causes one.
    if (3 + nnew > 16) {
        ov = static_cast<Tcl_Obj **>(RdeAlloc(sizeof(Tcl_Obj *) * (3 + nnew)));
        if (!ov) {
            // The parse ends without this node's children.
            rde_param_abort(p, kRdeNoMemoryMsg);
            ov = local;
            ac = d;
            nnew = 0;
        }
    }
    int64_t i = 0;
    ov[i++] = Tcl_NewStringObj(p->strings[s], -1);
    ov[i++] = Tcl_NewIntObj(static_cast<int>(TopInt(p->locStack) + 1));
    ov[i++] = Tcl_NewIntObj(static_cast<int>(p->loc));
    for (int64_t j = d; j < ac; j++) {
        RDE_RANGEOK_T(i, 3 + nnew, "i", "3+new");
        RDE_RANGEOK(j, ac);
        // No reference is taken here: the new list retains its elements itself, and the stack
        // keeps its own references until it is rewound.
        ov[i++] = static_cast<Tcl_Obj *>(p->astStack->cell[j]);
    }
    if (i != 3 + nnew) Tcl_Panic("Reduction result incomplete (i == 3+new)" RDE_WHERE, __LINE__);
    SetValue(p, Tcl_NewListObj(static_cast<int>(i), ov));
    if (ov != local) Free(ov);
}

void rde_param_i_ast_pop_rewind(RdeParam *p) { TrimAstTo(p, PopInt(p->markStack)); }

void rde_param_i_fail(RdeParam *p) {
    // The error record is left as it is; only status and value change.
    p->status = 0;
    SetValue(p, nullptr);
}

namespace {

/* The common tail of every nonterminal end; value is the node made on success. */
template <bool Rewind> inline void SymbolDone(RdeParam *p, int64_t s, int64_t m) {
    rde_param_i_symbol_save(p, s);
    rde_param_i_error_nonterminal(p, m);
    // Must come after the value is built and before it is pushed: it clears away the children, and
    // done later it would remove the new node as well. The list keeps the children alive.
    if (Rewind) rde_param_i_ast_pop_rewind(p);
    rde_stack_pop(p->locStack, 1);
    if (p->status) PushValue(p);
}

} // namespace

void rde_param_i_symbol_done_void(RdeParam *p, int64_t s, int64_t m) {
    // Clearing the value first keeps a node left over from an inner symbol out of the cache entry.
    SetValue(p, nullptr);
    rde_param_i_symbol_save(p, s);
    rde_param_i_error_nonterminal(p, m);
    rde_stack_pop(p->locStack, 1);
}

void rde_param_i_symbol_done_leaf(RdeParam *p, int64_t s, int64_t m) {
    if (p->status) rde_param_i_value_leaf(p, s);
    else SetValue(p, nullptr);
    SymbolDone<false>(p, s, m);
}

void rde_param_i_symbol_done_d_leaf(RdeParam *p, int64_t s, int64_t m) {
    if (p->status) rde_param_i_value_leaf(p, s);
    else SetValue(p, nullptr);
    SymbolDone<true>(p, s, m);
}

void rde_param_i_symbol_done_d_reduce(RdeParam *p, int64_t s, int64_t m) {
    if (p->status) rde_param_i_value_reduce(p, s);
    else SetValue(p, nullptr);
    SymbolDone<true>(p, s, m);
}

/* ---- End of a parse ---- */

int COMPLETE(RdeParam *p, Tcl_Interp *interp) {
    if (p->status) {
        // The interpreter takes its own reference, so the tree survives a later reset of the
        // stacks.
        Tcl_SetObjResult(interp, static_cast<Tcl_Obj *>(rde_stack_top(p->astStack)));
        return TCL_OK;
    }
    Tcl_Obj *xv[2];
    xv[0] = Tcl_NewStringObj("pt::rde", -1);
    // Without an error record the result is the one-element list "pt::rde"; otherwise a second
    // element lists the expected messages.
    if (!p->error) {
        Tcl_SetObjResult(interp, Tcl_NewListObj(1, xv));
        return TCL_ERROR;
    }
    /* Bit order is ascending id order, each id once. */
    int64_t mv[RdeMsgSet::kWords * 64];
    int64_t mc = 0;
    for (int64_t id = 0; id < RdeMsgSet::kWords * 64; id++) {
        if (p->error->msg.has(id)) mv[mc++] = id;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int64_t i = 0; i < mc; i++) {
        // Each id in the set must have a text in the string table; one beyond numstr ends in the
        // panic.
        RDE_RANGEOK(mv[i], p->numstr);
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(p->strings[mv[i]], -1));
    }
    xv[1] = list;
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, xv));
    return TCL_ERROR;
}

} // namespace vmparse
} // namespace morlix
