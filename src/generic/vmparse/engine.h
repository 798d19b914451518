/*
 * engine.h --
 *
 *	The packrat engine behind the vector-language parser: the state record
 *	of one parser object, its word stacks, the token cache that holds every
 *	character read so far, reference-counted error records, the packrat
 *	cache and the steps from which the grammar functions are composed.
 *
 *	Only grammar.cpp, vmparse.cpp and the C-level tests include this; every
 *	name here has hidden visibility.
 */

#ifndef MORLIX_VMPARSE_ENGINE_H
#define MORLIX_VMPARSE_ENGINE_H

#include <tcl.h>

#include <cstddef>
#include <atomic>
#include <cstdint>

namespace morlix {
namespace vmparse {

/* ---- Word stacks ---- */

typedef void (*RdeStackFreeProc)(void *cell);

struct RdeStack {
    int64_t max;                  /* cells allocated */
    int64_t top;                  /* cells in use; cell[top-1] is the top */
    RdeStackFreeProc freeCellProc; /* run on every cell that leaves, or none */
    void **cell;
    /*
     * Cells pushed when the cell array could not grow: counted above the
     * stored ones so that pops and trims stay balanced, but not kept (their
     * destructor ran at the push) and read back as none.  Only a parse that
     * is being cut short has any.
     */
    int64_t lost;
};

/* A new stack, or NULL when memory is short. */
RdeStack *rde_stack_new(RdeStackFreeProc freeCellProc);
void rde_stack_del(RdeStack *s);
/* False when the cell could not be stored (memory is short): it is then counted as lost. */
bool rde_stack_push(RdeStack *s, void *item);
/* Number of cells, lost ones included. */
inline int64_t rde_stack_depth(const RdeStack *s) { return s->top + s->lost; }
void rde_stack_pop(RdeStack *s, int64_t n);
void rde_stack_trim(RdeStack *s, int64_t n);
void *rde_stack_top(RdeStack *s);
/* Grows the cell array to hold at least n cells; false (nothing changed) when memory is short. */
bool rde_stack_reserve(RdeStack *s, int64_t n);

/* ---- Token cache ---- */

struct RdeTokenCache {
    size_t max;   /* bytes allocated for str */
    size_t num;   /* bytes in use; str[num] is always a zero byte */
    char *str;    /* every character cached so far, in the host's UTF-8 form */
    RdeStack *off; /* byte offset of each cached character in str */
};

/*
 * Largest number of bytes the cache holds.  Tree positions are the host's
 * 32-bit integers, so the text must stay below 2^31 characters.
 */
constexpr size_t kRdeMaxTokenBytes = 0x7ffffffe;

/* A new, empty cache, or NULL when memory is short. */
RdeTokenCache *rde_tc_new();
void rde_tc_del(RdeTokenCache *tc);
/*
 * Appends len bytes (a negative len: up to the zero byte) and returns where
 * they now lie, or NULL when the text is too large or memory is short; the
 * cache is then unchanged.
 */
char *rde_tc_append(RdeTokenCache *tc, const char *string, int64_t len);
/* Number of cached characters. */
inline int64_t rde_tc_size(const RdeTokenCache *tc) { return tc->off->top; }

/* ---- Error records ---- */

/*
 * The set of expected inputs at one location, as a bitset over the string
 * table: a merge at an equal location is a union, and the sorted,
 * de-duplicated message list of a failed parse falls out of the bit order.
 */
struct RdeMsgSet {
    static constexpr int kWords = 3; /* 192 bits >= the 144 table entries */
    uint64_t bits[kWords];
    void clear() { for (auto &w : bits) w = 0; }
    void add(int64_t m) { bits[m >> 6] |= uint64_t(1) << (m & 63); }
    bool has(int64_t m) const { return (bits[m >> 6] >> (m & 63)) & 1; }
    void unite(const RdeMsgSet &o) { for (int i = 0; i < kWords; i++) bits[i] |= o.bits[i]; }
    bool empty() const { return !(bits[0] | bits[1] | bits[2]); }
};

struct RdeErrorPool;

/*
 * Locations fit 32 bits (the token cache is limited below 2^31 bytes);
 * the record is kept small because the packrat cache holds several per
 * input character.
 */
struct ErrorState {
    int32_t refCount;     /* holders: the state, errorStack cells, cache entries */
    int32_t loc;          /* location at which the expectation failed */
    union {
        RdeMsgSet msg;    /* expected inputs there */
        ErrorState *nextFree;
    };
    RdeErrorPool *pool;   /* where the record returns when its last holder lets go */
};

/* Records of one parser, recycled through a free list. */
struct RdeErrorPool {
    struct Block;
    ErrorState *freeList;
    Block *blocks;
    int64_t live;
};

void error_state_free(void *es);

/*
 * The entries of one start location form a short list (a handful of
 * nonterminals start at any one place); they live in an arena that the
 * cache clearing empties at once.
 */
struct NonterminalCacheEntry {
    NonterminalCacheEntry *next; /* next symbol at the same location */
    Tcl_Obj *value;              /* one reference, or none */
    ErrorState *error;           /* one reference, or none */
    int32_t end;
    int16_t symbol;
    int16_t status;
};

struct RdeArena {
    struct Chunk;
    Chunk *head;
};

/* ---- Engine state ---- */

struct RdeParam {
    Tcl_Channel channel;  /* source of `parse`; none for `parset` */
    Tcl_Obj *readObj;     /* receives each character read from the channel */
    const char *CC;       /* current character inside the token cache */
    int64_t CC_len;       /* its byte length */
    RdeTokenCache *tc;
    int64_t loc;          /* index of the last consumed character; -1 before the first */
    RdeStack *locStack;
    ErrorState *error;    /* current error, or none */
    RdeStack *errorStack;
    int64_t status;       /* 1 when the last match succeeded */
    Tcl_Obj *value;       /* node of the last finished nonterminal, or none */
    /*
     * Packrat cache: slot loc + 1 holds the list of the entries that start
     * at loc.  Locations are dense, so a table indexed by them serves where
     * a hash table would (and the engine allocates it itself).
     */
    NonterminalCacheEntry **nc;
    int64_t ncSize;       /* slots allocated */
    int64_t ncUsed;       /* slots at and above this are empty */
    RdeArena ncArena;     /* storage of the cache entries */
    RdeErrorPool errors;  /* storage of the error records */
    RdeStack *astStack;
    RdeStack *markStack;
    int64_t numstr;
    const char *const *strings;
    Tcl_Command cmd;      /* the parser object's command */

    /* Guards of one parse (reset by rde_param_reset). */
    bool eof;             /* an input step found no character: no more reads */
    const char *abort;    /* why the parse was cut short, or none */
    int64_t depth;        /* nesting of the recursive rules now active */

    /* Life of the parser object. */
    Tcl_Interp *interp;   /* interpreter of the running parse, or none */
    bool busy;            /* a parse is running */
    bool deleted;         /* the command is gone; freed at the last Tcl_Release */
};

/* Nesting of recursive rules (parentheses, calls, slices, literals, blocks, powers) allowed. */
constexpr int64_t kRdeMaxDepth = 1000;
extern const char kRdeDepthMsg[];
extern const char kRdeNoMemoryMsg[];
extern const char kRdeTooLargeMsg[];

/* A new engine state, or NULL when memory is short. */
RdeParam *rde_param_new(int64_t nstr, const char *const *strings);

#ifdef MORLIX_TEST_HOOKS
/*
 * When not negative, the engine's own allocations fail once this many more
 * have succeeded.  The test build only.
 */
extern std::atomic<int64_t> rde_alloc_budget;
#endif
void rde_param_del(RdeParam *p);
void rde_param_reset(RdeParam *p, Tcl_Channel chan);
/* The end of a parse: the tree as the result, or the expected inputs as an error. */
int COMPLETE(RdeParam *p, Tcl_Interp *interp);

/* Cuts the parse short: every later input step finds no character. */
void rde_param_abort(RdeParam *p, const char *why);

/* ---- Character steps ---- */

void rde_param_i_input_next(RdeParam *p, int64_t m);
void rde_param_i_test_char(RdeParam *p, const char *c, int64_t msg);
void rde_param_i_next_char(RdeParam *p, const char *c, int64_t m);
void rde_param_i_next_str(RdeParam *p, const char *str, int64_t m);
void rde_param_i_next_class(RdeParam *p, const char *cls, int64_t m);
void rde_param_i_next_ddigit(RdeParam *p, int64_t m);
void rde_param_i_next_alpha(RdeParam *p, int64_t m);
void rde_param_i_next_alnum(RdeParam *p, int64_t m);
void rde_param_i_next_space(RdeParam *p, int64_t m);
int UniCharIsDecDigit(int character);

void error_set(RdeParam *p, int64_t m);

/* ---- Backtracking, error merging ---- */

void rde_param_i_error_pop_merge(RdeParam *p);
void rde_param_i_state_push_2(RdeParam *p);
void rde_param_i_state_push_void(RdeParam *p);
void rde_param_i_state_push_value(RdeParam *p);
void rde_param_i_state_merge_void(RdeParam *p);
void rde_param_i_state_merge_value(RdeParam *p);
void rde_param_i_state_merge_ok(RdeParam *p);
int rde_param_i_seq_void2void(RdeParam *p);
int rde_param_i_seq_void2value(RdeParam *p);
int rde_param_i_seq_value2value(RdeParam *p);
int rde_param_i_bra_void2void(RdeParam *p);
int rde_param_i_bra_value2value(RdeParam *p);
int rde_param_i_bra_value2void(RdeParam *p);
int rde_param_i_kleene_close(RdeParam *p);
int rde_param_i_kleene_abort(RdeParam *p);
void rde_param_i_loc_push(RdeParam *p);
void rde_param_i_notahead_exit(RdeParam *p);

/* ---- Nonterminals, packrat cache, tree ---- */

int rde_param_i_symbol_restore(RdeParam *p, int64_t s);
int rde_param_i_symbol_void_start(RdeParam *p, int64_t s);
int rde_param_i_symbol_start(RdeParam *p, int64_t s);
int rde_param_i_symbol_start_d(RdeParam *p, int64_t s);
void rde_param_i_symbol_done_void(RdeParam *p, int64_t s, int64_t m);
void rde_param_i_symbol_done_leaf(RdeParam *p, int64_t s, int64_t m);
void rde_param_i_symbol_done_d_leaf(RdeParam *p, int64_t s, int64_t m);
void rde_param_i_symbol_done_d_reduce(RdeParam *p, int64_t s, int64_t m);
void rde_param_i_symbol_save(RdeParam *p, int64_t s);
void rde_param_i_error_nonterminal(RdeParam *p, int64_t m);
void rde_param_i_value_leaf(RdeParam *p, int64_t s);
void rde_param_i_value_reduce(RdeParam *p, int64_t s);
void rde_param_i_ast_pop_rewind(RdeParam *p);
void rde_param_i_fail(RdeParam *p);
void nc_clear(RdeParam *p);

/* ---- Grammar (grammar.cpp) ---- */

constexpr int64_t kVmNumStrings = 144;
extern const char *const p_string[kVmNumStrings];
void sym_Program(RdeParam *p);

} // namespace vmparse
} // namespace morlix

#endif /* MORLIX_VMPARSE_ENGINE_H */
