/*
 * grammar.cpp --
 *
 *	The grammar of the vector language on the packrat engine: the string
 *	table and one function per nonterminal.  The rules are written as
 *	types: each element knows whether it leaves nodes on the AST stack, so
 *	the sequence, choice and repetition templates pick the matching engine
 *	steps at compile time, exactly as a generated parser would spell out.
 */

#include "vmparse/engine.h"

#include <tuple>

namespace morlix {
namespace vmparse {

/*
 * Per nonterminal in case-insensitive name order: the messages of the
 * terminals it introduces, "n " + its name, then its name.
 */
const char *const p_string[kVmNumStrings] = {
    /*   0 */ "n AddExpr", "AddExpr",
    /*   2 */ "cl '+-'", "str '.+'", "str '.-'", "n AddOp", "AddOp",
    /*   7 */ "str '&&'", "n AndOp", "AndOp",
    /*  10 */ "t ,", "t =", "n Assignment", "Assignment",
    /*  14 */ "str '+='", "str '-='", "str '.+='", "str '.-='", "str '.*='", "str './='",
    /*  20 */ "str '.^='", "str '.**='", "n AssignOp", "AssignOp",
    /*  24 */ "n BoolAndExpr", "BoolAndExpr",
    /*  26 */ "n BoolOrExpr", "BoolOrExpr",
    /*  28 */ "t #", "dot", "n Comment", "Comment",
    /*  32 */ "n ComplexNumber", "ComplexNumber",
    /*  34 */ "n Empty", "Empty",
    /*  36 */ "t \n", "n EOL", "EOL",
    /*  39 */ "n Expression", "Expression",
    /*  41 */ "n Factor", "Factor",
    /*  43 */ "str 'for'", "t {", "t }", "n ForEachLoop", "ForEachLoop",
    /*  48 */ "n ForLoop", "ForLoop",
    /*  50 */ "t (", "t )", "n Fragment", "Fragment",
    /*  54 */ "n Function", "Function",
    /*  56 */ "n FunctionName", "FunctionName",
    /*  58 */ "t _", "str '::'", "alpha", "alnum", "n Identifier", "Identifier",
    /*  64 */ "str 'if'", "str 'else'", "n IfClause", "IfClause",
    /*  68 */ "ddigit", "t .", "cl 'eE'", "cl 'iI'", "n ImaginaryNumber", "ImaginaryNumber",
    /*  74 */ "n Literal", "Literal",
    /*  76 */ "cl '*%/'", "str '.*'", "str './'", "t \\", "n MulOp", "MulOp",
    /*  82 */ "n Number", "Number",
    /*  84 */ "n OpAssignment", "OpAssignment",
    /*  86 */ "str '||'", "n OrOp", "OrOp",
    /*  89 */ "t ^", "str '**'", "str '.^'", "str '.**'", "n PowOp", "PowOp",
    /*  95 */ "n Program", "Program",
    /*  97 */ "t :", "n RangeExpr", "RangeExpr",
    /* 100 */ "n RealNumber", "RealNumber",
    /* 102 */ "n RelExpr", "RelExpr",
    /* 104 */ "str '=='", "str '<='", "str '>='", "cl '<>'", "str '!='", "n RelOp", "RelOp",
    /* 111 */ "t ;", "n Separator", "Separator",
    /* 114 */ "n Sequence", "Sequence",
    /* 116 */ "cl '+-!'", "n Sign", "Sign",
    /* 119 */ "n SliceExpr", "SliceExpr",
    /* 121 */ "n Statement", "Statement",
    /* 123 */ "n Term", "Term",
    /* 125 */ "n Transpose", "Transpose",
    /* 127 */ "t '", "n TransposeOp", "TransposeOp",
    /* 130 */ "n Var", "Var",
    /* 132 */ "t [", "t ]", "n VarSlice", "VarSlice",
    /* 136 */ "str 'while'", "n WhileLoop", "WhileLoop",
    /* 139 */ "space", "n WS", "WS",
    /* 142 */ "n WSob", "WSob",
};

namespace {

/* ---- Terminals: make no nodes ---- */

template <const char *S, int M> struct Ch {
    // Composites read this flag at compile time to choose between the value and void forms of the
    // engine steps. It is false here because matching a terminal puts nothing on the AST stack.
    static constexpr bool value = false;
    // S has to be a named array such as kHash, since C++ does not accept a string literal as a
    // template argument. M is the index in p_string of the message for this terminal.
    static void run(RdeParam *p) { rde_param_i_next_char(p, S, M); }
};
// For texts of several characters, such as "for" or ".**=", which match as a whole or not at all.
template <const char *S, int M> struct Str {
    static constexpr bool value = false;
    static void run(RdeParam *p) { rde_param_i_next_str(p, S, M); }
};
// Here S is a set of characters, not a text: Cls<kPlusMinus, 2> takes one character that is either
// '+' or '-'.
template <const char *S, int M> struct Cls {
    static constexpr bool value = false;
    static void run(RdeParam *p) { rde_param_i_next_class(p, S, M); }
};
// Adapts the engine tests that need no text, only a message id, to the same shape as the other
// terminals.
template <void (*F)(RdeParam *, int64_t), int M> struct Step {
    static constexpr bool value = false;
    static void run(RdeParam *p) { F(p, M); }
};
using DDigit = Step<rde_param_i_next_ddigit, 68>;
using Alpha = Step<rde_param_i_next_alpha, 60>;
using Alnum = Step<rde_param_i_next_alnum, 61>;
using Space = Step<rde_param_i_next_space, 139>;
using Any = Step<rde_param_i_input_next, 29>;

/* A rule or shared sub-expression function; V tells whether it leaves nodes. */
template <void (*F)(RdeParam *), bool V> struct Call {
    // V cannot be deduced from F, so whoever names a function here must state it, in agreement
    // with the Mode of its rule. Naming the function instead of its body type also lets rules
    // recurse: Sequence reaches itself through the loops without an endless type.
    static constexpr bool value = V;
    static void run(RdeParam *p) { F(p); }
};

/* ---- Composite expressions ---- */

template <typename... E> struct Seq {
    // One node-making element is enough to make the whole sequence a value.
    static constexpr bool value = (E::value || ...);

    // Runs Cur, then picks the step between Cur and Next from whether nodes may exist by now. For
    // Seq<WS, Statement, ...>, WS is void and Statement is not, so void2value comes between them
    // and value2value after that.
    template <bool SoFar, typename Cur, typename Next, typename... Rest>
    static void step(RdeParam *p) {
        Cur::run(p);
        constexpr bool made = SoFar || Cur::value;
        int failed;
        if constexpr (made) failed = rde_param_i_seq_value2value(p);
        else if constexpr (Next::value) failed = rde_param_i_seq_void2value(p);
        else failed = rde_param_i_seq_void2void(p);
        // No merge follows this return, so the engine step that reported the failure must already
        // have closed what run() opened.
        if (failed) return;
        step<made, Next, Rest...>(p);
    }
    // A single remaining element cannot bind both Cur and Next, so the recursion ends in this
    // overload, which closes the sequence in the form that matches its steps.
    template <bool SoFar, typename Last> static void step(RdeParam *p) {
        Last::run(p);
        if constexpr (SoFar || Last::value) rde_param_i_state_merge_value(p);
        else rde_param_i_state_merge_void(p);
    }
    static void run(RdeParam *p) {
        static_assert(sizeof...(E) >= 2, "a sequence has at least two elements");
        using First = std::tuple_element_t<0, std::tuple<E...>>;
        // The opening push must fit the first step: a sequence that begins with a void element
        // starts void and is switched later by void2value.
        if constexpr (First::value) rde_param_i_state_push_value(p);
        else rde_param_i_state_push_void(p);
        step<false, E...>(p);
    }
};

// Ordered choice: the first alternative that matches wins and later ones are not tried. An
// alternative that matches a prefix of a later one therefore hides it, so order in the rules below
// can carry meaning.
template <typename... A> struct Choice {
    static constexpr bool value = (A::value || ...);

    template <typename Cur, typename Next, typename... Rest> static void alt(RdeParam *p) {
        Cur::run(p);
        if constexpr (!value) {
            // Unlike the sequence steps, a nonzero return here means the choice is settled and the
            // remaining alternatives are skipped.
            if (rde_param_i_bra_void2void(p)) return;
            alt<Next, Rest...>(p);
        } else if constexpr (sizeof...(Rest) == 0 && !Next::value) {
            /* A last alternative without nodes is closed as a void choice. */
            if (rde_param_i_bra_value2void(p)) return;
            // SliceExpr takes this path: its first alternative leaves nodes, while its last is a
            // bare Colon, so value2void drops to the void form before Colon runs.
            Next::run(p);
            rde_param_i_state_merge_void(p);
        } else {
            static_assert(Cur::value, "only the last alternative of a value choice may be void");
            if (rde_param_i_bra_value2value(p)) return;
            alt<Next, Rest...>(p);
        }
    }
    template <typename Last> static void alt(RdeParam *p) {
        Last::run(p);
        if constexpr (value) rde_param_i_state_merge_value(p);
        else rde_param_i_state_merge_void(p);
    }
    static void run(RdeParam *p) {
        static_assert(sizeof...(A) >= 2, "a choice has at least two alternatives");
        // The flag of the whole choice decides here, not that of the first element as in Seq,
        // because each alternative starts afresh from the same point.
        if constexpr (value) rde_param_i_state_push_value(p);
        else rde_param_i_state_push_void(p);
        alt<A...>(p);
    }
};

template <typename X> struct Opt {
    // True means that nodes may be left, not that they were: a skipped optional leaves none, and
    // the enclosing sequence still uses the value steps.
    static constexpr bool value = X::value;
    static void run(RdeParam *p) {
        rde_param_i_state_push_2(p);
        X::run(p);
        // Turns a failed X into success at the position where it began, so the blanks or signs it
        // had read are free for the next element.
        rde_param_i_state_merge_ok(p);
    }
};

template <typename X> struct Star {
    static constexpr bool value = X::value;
    static void run(RdeParam *p) {
        // Each round has its own push, so the round that fails is undone alone and earlier ones
        // stay. The loop does not test for progress itself, so X should consume input: in
        // Sequence, WS and Statement may both be empty, but Separator takes at least a newline or
        // ';'.
        do {
            rde_param_i_state_push_2(p);
            X::run(p);
        } while (!rde_param_i_kleene_close(p));
    }
};

template <typename X> struct Plus {
    static constexpr bool value = X::value;
    static void run(RdeParam *p) {
        rde_param_i_loc_push(p);
        X::run(p);
        // The first match is compulsory; only after it does Star take over, where a failing round
        // counts as success.
        if (rde_param_i_kleene_abort(p)) return;
        Star<X>::run(p);
    }
};

// Succeeds when X does not match, and consumes nothing either way.
template <typename X> struct Not {
    static_assert(!X::value, "a predicate makes no nodes");
    static constexpr bool value = false;
    static void run(RdeParam *p) {
        rde_param_i_loc_push(p);
        X::run(p);
        rde_param_i_notahead_exit(p);
    }
};

/*
 * One level of nesting that the input controls: the C stack grows with
 * it, so past the limit the parse is cut short with an error.
 */
template <typename X> struct Nest {
    static constexpr bool value = X::value;
    static void run(RdeParam *p) {
        // The recursive paths of the grammar pass through Nest at Sequence, Expression, Literal or
        // the right operand of a power. A new recursive rule needs to cross one of these, or its
        // depth goes uncounted.
        if (p->depth >= kRdeMaxDepth) rde_param_abort(p, kRdeDepthMsg);
        // Also true when the parse was aborted earlier for another reason, so no deeper level is
        // entered then. Failing makes the enclosing sequences and choices unwind in the ordinary
        // way.
        if (p->abort) {
            rde_param_i_fail(p);
            return;
        }
        // The early return comes before this, so each increment is paired with the decrement
        // below.
        p->depth++;
        X::run(p);
        p->depth--;
    }
};

/* ---- Nonterminals ---- */

enum class Mode { Value, Leaf, DropLeaf, Void };

// S is the index of the rule's name in p_string and S - 1 that of its "n ..." message, so the two
// entries must stay adjacent: sym_AddExpr passes 1, with "n AddExpr" at 0 and "AddExpr" at 1.
template <Mode M, int S, typename Body> inline void Rule(RdeParam *p) {
    if constexpr (M == Mode::Value) {
        // A nonzero return means the packrat store already holds the result for this symbol at
        // this position, so the body is not run again. This keeps rules cheap whose alternatives
        // share a beginning.
        if (rde_param_i_symbol_start_d(p, S)) return;
        Body::run(p);
        rde_param_i_symbol_done_d_reduce(p, S, S - 1);
    } else if constexpr (M == Mode::Leaf) {
        static_assert(!Body::value, "a leaf rule's body makes no nodes");
        if (rde_param_i_symbol_start(p, S)) return;
        Body::run(p);
        rde_param_i_symbol_done_leaf(p, S, S - 1);
    } else if constexpr (M == Mode::DropLeaf) {
        // The body does leave nodes here, as Identifier does under Var, so the start is the same
        // as for a value rule; the closing step then replaces them with one leaf.
        if (rde_param_i_symbol_start_d(p, S)) return;
        Body::run(p);
        rde_param_i_symbol_done_d_leaf(p, S, S - 1);
    } else {
        static_assert(!Body::value, "a void rule's body makes no nodes");
        if (rde_param_i_symbol_void_start(p, S)) return;
        Body::run(p);
        rde_param_i_symbol_done_void(p, S, S - 1);
    }
}

/* Literal texts of the terminals; the message ids beside them name them in errors. */
constexpr char kHash[] = "#", kNl[] = "\n", kSemi[] = ";", kFor[] = "for", kEq[] = "=",
               kLBrace[] = "{", kRBrace[] = "}", kColon[] = ":", kWhile[] = "while",
               kIf[] = "if", kElse[] = "else", kComma[] = ",", kPlusEq[] = "+=",
               kMinusEq[] = "-=", kDPlusEq[] = ".+=", kDMinusEq[] = ".-=", kDMulEq[] = ".*=",
               kDDivEq[] = "./=", kDPowEq[] = ".^=", kDPow2Eq[] = ".**=", kAnd[] = "&&",
               kOr[] = "||", kEqEq[] = "==", kLe[] = "<=", kGe[] = ">=", kLtGt[] = "<>",
               kNe[] = "!=", kPlusMinus[] = "+-", kDPlus[] = ".+", kDMinus[] = ".-",
               kMulSet[] = "*%/", kDMul[] = ".*", kDDiv[] = "./", kBackslash[] = "\\",
               kSignSet[] = "+-!", kCaret[] = "^", kPow2[] = "**", kDCaret[] = ".^",
               kDPow2[] = ".**", kQuote[] = "'", kLParen[] = "(", kRParen[] = ")",
               kLBracket[] = "[", kRBracket[] = "]", kUnder[] = "_", kColons[] = "::",
               kDot[] = ".", kExpSet[] = "eE", kImagSet[] = "iI";

} // namespace

/* Every function of the grammar, so that the rules can refer to each other. */
void sym_Program(RdeParam *p);
void sym_Sequence(RdeParam *p);
void sym_Separator(RdeParam *p);
void sym_Comment(RdeParam *p);
void sym_EOL(RdeParam *p);
void sym_Statement(RdeParam *p);
void sym_ForLoop(RdeParam *p);
void sym_RangeExpr(RdeParam *p);
void sym_ForEachLoop(RdeParam *p);
void sym_WhileLoop(RdeParam *p);
void sym_IfClause(RdeParam *p);
void sym_Assignment(RdeParam *p);
void sym_OpAssignment(RdeParam *p);
void sym_AssignOp(RdeParam *p);
void sym_Empty(RdeParam *p);
void sym_Expression(RdeParam *p);
void sym_BoolOrExpr(RdeParam *p);
void sym_AndOp(RdeParam *p);
void sym_BoolAndExpr(RdeParam *p);
void sym_OrOp(RdeParam *p);
void sym_RelExpr(RdeParam *p);
void sym_RelOp(RdeParam *p);
void sym_AddExpr(RdeParam *p);
void sym_AddOp(RdeParam *p);
void sym_Term(RdeParam *p);
void sym_MulOp(RdeParam *p);
void sym_Sign(RdeParam *p);
void sym_Factor(RdeParam *p);
void sym_PowOp(RdeParam *p);
void sym_Transpose(RdeParam *p);
void sym_TransposeOp(RdeParam *p);
void sym_Fragment(RdeParam *p);
void sym_Number(RdeParam *p);
void sym_Function(RdeParam *p);
void sym_FunctionName(RdeParam *p);
void sym_VarSlice(RdeParam *p);
void sym_Var(RdeParam *p);
void sym_SliceExpr(RdeParam *p);
void sym_Identifier(RdeParam *p);
void sym_Literal(RdeParam *p);
void sym_ComplexNumber(RdeParam *p);
void sym_RealNumber(RdeParam *p);
void sym_ImaginaryNumber(RdeParam *p);
void sym_WS(RdeParam *p);
void sym_WSob(RdeParam *p);
void poskleene_214(RdeParam *p);
void optional_221(RdeParam *p);
void optional_231(RdeParam *p);
void notahead_76(RdeParam *p);
void choice_480(RdeParam *p);
void choice_241(RdeParam *p);
void kleene_411(RdeParam *p);

namespace {

/* Nonterminals as elements: value, leaf and dropping-leaf rules make nodes, void rules none. */
using Sequence = Call<sym_Sequence, true>;
using Separator = Call<sym_Separator, false>;
using Comment = Call<sym_Comment, false>;
using EOL = Call<sym_EOL, false>;
using Statement = Call<sym_Statement, true>;
using ForLoop = Call<sym_ForLoop, true>;
using RangeExpr = Call<sym_RangeExpr, true>;
using ForEachLoop = Call<sym_ForEachLoop, true>;
using WhileLoop = Call<sym_WhileLoop, true>;
using IfClause = Call<sym_IfClause, true>;
using Assignment = Call<sym_Assignment, true>;
using OpAssignment = Call<sym_OpAssignment, true>;
using AssignOp = Call<sym_AssignOp, true>;
using Empty = Call<sym_Empty, true>;
using Expression = Call<sym_Expression, true>;
using BoolOrExpr = Call<sym_BoolOrExpr, true>;
using AndOp = Call<sym_AndOp, true>;
using BoolAndExpr = Call<sym_BoolAndExpr, true>;
using OrOp = Call<sym_OrOp, true>;
using RelExpr = Call<sym_RelExpr, true>;
using RelOp = Call<sym_RelOp, true>;
using AddExpr = Call<sym_AddExpr, true>;
using AddOp = Call<sym_AddOp, true>;
using Term = Call<sym_Term, true>;
using MulOp = Call<sym_MulOp, true>;
using Sign = Call<sym_Sign, true>;
using Factor = Call<sym_Factor, true>;
using PowOp = Call<sym_PowOp, true>;
using Transpose = Call<sym_Transpose, true>;
using TransposeOp = Call<sym_TransposeOp, true>;
using Fragment = Call<sym_Fragment, true>;
using Number = Call<sym_Number, true>;
using Function = Call<sym_Function, true>;
using FunctionName = Call<sym_FunctionName, true>;
using VarSlice = Call<sym_VarSlice, true>;
using Var = Call<sym_Var, true>;
using SliceExpr = Call<sym_SliceExpr, true>;
using Identifier = Call<sym_Identifier, true>;
using Literal = Call<sym_Literal, true>;
using ComplexNumber = Call<sym_ComplexNumber, true>;
using RealNumber = Call<sym_RealNumber, true>;
using ImaginaryNumber = Call<sym_ImaginaryNumber, true>;
using WS = Call<sym_WS, false>;
using WSob = Call<sym_WSob, false>;
using Digits = Call<poskleene_214, false>;
using Fraction = Call<optional_221, false>;
using Exponent = Call<optional_231, false>;
using NotEOL = Call<notahead_76, false>;
using Blank = Call<choice_480, false>;
using Element = Call<choice_241, true>;
using MoreFactors = Call<kleene_411, true>;

using Open = Ch<kLBrace, 44>;
using Close = Ch<kRBrace, 45>;
using Colon = Ch<kColon, 97>;
using Comma = Ch<kComma, 10>;
/* '{' Sequence '}': the body of loops and blocks. */
using Block = Seq<Open, Sequence, Close>;

} // namespace

/* ---- The rules ---- */

void sym_Program(RdeParam *p) { Rule<Mode::Value, 96, Sequence>(p); }

void sym_Sequence(RdeParam *p) {
    // Statement can match nothing, so empty text still gives a Sequence with an Empty statement,
    // and "a;" gives two statements, the second Empty. Nest stands outside Rule, so the depth is
    // checked before the symbol is started.
    Nest<Call<Rule<Mode::Value, 115, Seq<WS, Statement, Star<Seq<WS, Separator, WS, Statement>>, WS>>,
              true>>::run(p);
}

void sym_Separator(RdeParam *p) {
    // A comment separates only together with its newline. In "a; # c" plus newline, ';' separates
    // first, an Empty statement follows, and the comment with its newline is the next separator.
    Rule<Mode::Void, 113, Choice<Seq<Opt<Comment>, EOL>, Ch<kSemi, 111>>>(p);
}

// NotEOL has to come before Any, which would take the newline too; the newline is left for
// Separator.
void sym_Comment(RdeParam *p) { Rule<Mode::Void, 31, Seq<Ch<kHash, 28>, Star<Seq<NotEOL, Any>>>>(p); }

void sym_EOL(RdeParam *p) { Rule<Mode::Void, 38, Ch<kNl, 36>>(p); }

void sym_Statement(RdeParam *p) {
    // Assignment and OpAssignment precede Expression, which would accept the "a" of "a = 1" and
    // stop there. Empty matches anywhere and so comes last. Keywords are not reserved: "format =
    // 1" matches "for", fails at the compulsory blank and goes on to Assignment.
    Rule<Mode::Value, 122,
         Choice<ForLoop, ForEachLoop, WhileLoop, IfClause, Assignment, OpAssignment, Expression, Empty>>(p);
}

void sym_ForLoop(RdeParam *p) {
    // WSob before the brace makes a blank compulsory there: "for i = 1:3 {" matches, "for i =
    // 1:3{" does not.
    Rule<Mode::Value, 49,
         Seq<Str<kFor, 43>, WSob, Var, WS, Ch<kEq, 11>, WS, RangeExpr, WSob, Open, Sequence, Close>>(p);
}

void sym_RangeExpr(RdeParam *p) {
    // In "1:3 {" the optional third part reads the blank, fails at '{' and gives the blank back,
    // which the WSob of ForLoop then needs.
    Rule<Mode::Value, 99,
         Seq<Expression, WS, Colon, WS, Expression, Opt<Seq<WS, Colon, WS, Expression>>>>(p);
}

void sym_ForEachLoop(RdeParam *p) {
    // Begins like ForLoop, so Var and the first Expression usually come from the packrat store.
    // The absence of a colon is what brings a loop here.
    Rule<Mode::Value, 47,
         Seq<Str<kFor, 43>, WSob, Var, WS, Ch<kEq, 11>, WS, Expression, WSob, Open, Sequence, Close>>(p);
}

void sym_WhileLoop(RdeParam *p) {
    Rule<Mode::Value, 138, Seq<Str<kWhile, 136>, WSob, Expression, WSob, Open, Sequence, Close>>(p);
}

void sym_IfClause(RdeParam *p) {
    // WSob does not cross a plain newline, so "else" must follow the closing brace on the same
    // line or after a backslash continuation. Its body must be braced, so "else if" does not
    // match.
    Rule<Mode::Value, 67,
         Seq<Str<kIf, 64>, WSob, Expression, WSob, Open, Sequence, Close,
             Opt<Seq<WSob, Str<kElse, 65>, WSob, Open, Sequence, Close>>>>(p);
}

void sym_Assignment(RdeParam *p) {
    // "a, b = x" leaves two VarSlice nodes and then one Expression; commas and '=' leave none, so
    // the last child is the value and those before it are targets.
    Rule<Mode::Value, 13,
         Seq<VarSlice, Star<Seq<WS, Comma, WS, VarSlice>>, WS, Ch<kEq, 11>, WS, Expression>>(p);
}

void sym_OpAssignment(RdeParam *p) { Rule<Mode::Value, 85, Seq<VarSlice, WS, AssignOp, WS, Expression>>(p); }

void sym_AssignOp(RdeParam *p) {
    // No text here is a prefix of another, so the order of these alternatives does not affect the
    // result.
    Rule<Mode::Leaf, 23,
         Choice<Ch<kEq, 11>, Str<kPlusEq, 14>, Str<kMinusEq, 15>, Str<kDPlusEq, 16>, Str<kDMinusEq, 17>,
                Str<kDMulEq, 18>, Str<kDDivEq, 19>, Str<kDPowEq, 20>, Str<kDPow2Eq, 21>>>(p);
}

// Sequence has already skipped blanks before Statement, so this leaf normally covers no
// characters.
void sym_Empty(RdeParam *p) { Rule<Mode::Leaf, 35, WS>(p); }

void sym_Expression(RdeParam *p) { Nest<Call<Rule<Mode::Value, 40, BoolOrExpr>, true>>::run(p); }

/* Kept as written: && joins the operands of ||, so || binds tighter. */
void sym_BoolOrExpr(RdeParam *p) {
    // "a && b || c" gives a BoolAndExpr for a, an AndOp, and one BoolAndExpr holding b || c.
    Rule<Mode::Value, 27, Seq<BoolAndExpr, Star<Seq<WS, AndOp, WS, BoolAndExpr>>>>(p);
}

void sym_AndOp(RdeParam *p) { Rule<Mode::Leaf, 9, Str<kAnd, 7>>(p); }

void sym_BoolAndExpr(RdeParam *p) {
    Rule<Mode::Value, 25, Seq<RelExpr, Star<Seq<WS, OrOp, WS, RelExpr>>>>(p);
}

void sym_OrOp(RdeParam *p) { Rule<Mode::Leaf, 88, Str<kOr, 86>>(p); }

// Opt, not Star, allows a single comparison: in "a < b < c" the match ends after b.
void sym_RelExpr(RdeParam *p) { Rule<Mode::Value, 103, Seq<AddExpr, Opt<Seq<WS, RelOp, WS, AddExpr>>>>(p); }

void sym_RelOp(RdeParam *p) {
    // The two-character forms must precede the class, which would take the '<' of "<=" and leave
    // '=' behind.
    Rule<Mode::Leaf, 110,
         Choice<Str<kEqEq, 104>, Str<kLe, 105>, Str<kGe, 106>, Cls<kLtGt, 107>, Str<kNe, 108>>>(p);
}

// Operands and operators become siblings: "1-2-3" gives Term, AddOp, Term, AddOp, Term, and
// grouping from the left is up to the reader of the tree. A lone operand still gets its AddExpr
// node.
void sym_AddExpr(RdeParam *p) { Rule<Mode::Value, 1, Seq<Term, Star<Seq<WS, AddOp, WS, Term>>>>(p); }

void sym_AddOp(RdeParam *p) {
    Rule<Mode::Leaf, 6, Choice<Cls<kPlusMinus, 2>, Str<kDPlus, 3>, Str<kDMinus, 4>>>(p);
}

void sym_Term(RdeParam *p) {
    // The sign stands before the whole product, so "-2^2" is Sign followed by the Factor 2^2. It
    // is accepted only at the start of a Term: "2+-3" matches whole, while "2*-3" stops after 2.
    Rule<Mode::Value, 124, Choice<Seq<Factor, MoreFactors>, Seq<Sign, Factor, MoreFactors>>>(p);
}

void sym_MulOp(RdeParam *p) {
    // The class would take one '*' of "**", and ".*" the start of ".**". Factor tries PowOp before
    // MoreFactors gets here, which keeps the power operators whole.
    Rule<Mode::Leaf, 81, Choice<Cls<kMulSet, 76>, Str<kDMul, 77>, Str<kDDiv, 78>, Ch<kBackslash, 79>>>(p);
}

// '!' sits at the level of the signs, so in "!a == b" it applies to a alone.
void sym_Sign(RdeParam *p) { Rule<Mode::Leaf, 118, Cls<kSignSet, 116>>(p); }

void sym_Factor(RdeParam *p) {
    // Recursion on the right makes powers group from the right: "2^3^4" is 2 and the Factor 3^4.
    // Only that operand adds a nesting level. Without an operator the second alternative can reuse
    // the stored Transpose.
    Rule<Mode::Value, 42, Choice<Seq<Transpose, WS, PowOp, WS, Nest<Factor>>, Transpose>>(p);
}

void sym_PowOp(RdeParam *p) {
    Rule<Mode::Leaf, 94, Choice<Ch<kCaret, 89>, Str<kPow2, 90>, Str<kDCaret, 91>, Str<kDPow2, 92>>>(p);
}

void sym_Transpose(RdeParam *p) { Rule<Mode::Value, 126, Choice<Seq<Fragment, TransposeOp>, Fragment>>(p); }

void sym_TransposeOp(RdeParam *p) { Rule<Mode::Leaf, 129, Ch<kQuote, 127>>(p); }

void sym_Fragment(RdeParam *p) {
    // Function must precede VarSlice, which would match "sin" in "sin(x)" and leave "(x)" unread.
    Rule<Mode::Value, 53,
         Choice<Number, Seq<Ch<kLParen, 50>, WS, Expression, WS, Ch<kRParen, 51>>, Function, VarSlice,
                Literal>>(p);
}

// ImaginaryNumber goes first because RealNumber would accept the "2" of "2i" and leave the "i".
void sym_Number(RdeParam *p) { Rule<Mode::DropLeaf, 83, Choice<ImaginaryNumber, RealNumber>>(p); }

void sym_Function(RdeParam *p) {
    // Blanks are accepted only after a comma: "f(x, y)" is a call, while "f (x)" and "f( x)" are
    // not matched by this rule.
    Rule<Mode::Value, 55,
         Seq<FunctionName, Ch<kLParen, 50>, Opt<Seq<Expression, Star<Seq<Comma, WS, Expression>>>>,
             Ch<kRParen, 51>>>(p);
}

void sym_FunctionName(RdeParam *p) { Rule<Mode::DropLeaf, 57, Identifier>(p); }

void sym_VarSlice(RdeParam *p) {
    // There is no WS before the comma because SliceExpr takes the blanks after its Expression
    // itself.
    Rule<Mode::Value, 135,
         Seq<Var, Opt<Seq<WS, Ch<kLBracket, 132>, WS, SliceExpr, Star<Seq<Comma, WS, SliceExpr>>, WS,
                          Ch<kRBracket, 133>>>>>(p);
}

void sym_Var(RdeParam *p) { Rule<Mode::DropLeaf, 131, Identifier>(p); }

void sym_SliceExpr(RdeParam *p) {
    // Colons leave no nodes, so the number of children tells the forms apart: none for a bare ":",
    // one for "3", two for "1:5", three for "1:5:2".
    Rule<Mode::Value, 120,
         Choice<Seq<Expression, WS, Opt<Seq<Colon, WS, Expression, WS, Opt<Seq<Colon, WS, Expression>>>>>,
                Colon>>(p);
}

void sym_Identifier(RdeParam *p) {
    using Head = Choice<Ch<kUnder, 58>, Str<kColons, 59>, Alpha>;
    using Tail = Choice<Ch<kUnder, 58>, Str<kColons, 59>, Alnum>;
    // "::" is taken as a pair, so "b::c" is one name, whereas in "b:c" the name ends at b and the
    // colon is left for a slice or range.
    Rule<Mode::Leaf, 63, Seq<Head, Star<Tail>>>(p);
}

void sym_Literal(RdeParam *p) {
    // Elements need a blank between them. In "{1 2 }" the last round of Star reads the final
    // blank, fails at '}' and returns it, and the trailing WS takes it. "{}" is accepted too.
    Nest<Call<Rule<Mode::Value, 75, Seq<Open, WS, Opt<Seq<Element, Star<Seq<WSob, Element>>, WS>>, Close>>,
              true>>::run(p);
}

void sym_ComplexNumber(RdeParam *p) {
    // No blanks are allowed inside, since they separate elements: "1+2i" is one element, "1 -2" is
    // two. The real part is compulsory.
    Rule<Mode::Value, 33, Seq<Opt<Sign>, RealNumber, Opt<Seq<Sign, ImaginaryNumber>>>>(p);
}

void sym_RealNumber(RdeParam *p) { Rule<Mode::Leaf, 101, Seq<Digits, Fraction, Exponent>>(p); }

void sym_ImaginaryNumber(RdeParam *p) {
    Rule<Mode::Leaf, 73, Seq<Digits, Fraction, Exponent, Cls<kImagSet, 71>>>(p);
}

void sym_WS(RdeParam *p) { Rule<Mode::Void, 141, Star<Blank>>(p); }

void sym_WSob(RdeParam *p) { Rule<Mode::Void, 143, Plus<Blank>>(p); }

/* ---- Shared sub-expressions ---- */

void poskleene_214(RdeParam *p) { Plus<DDigit>::run(p); }

// The dot is kept only if digits follow: in "1.+2" it is given back, so the number is 1 and AddOp
// can read ".+".
void optional_221(RdeParam *p) { Opt<Seq<Ch<kDot, 69>, Digits>>::run(p); }

// "2e" likewise gives back the "e" and leaves the number 2.
void optional_231(RdeParam *p) { Opt<Seq<Cls<kExpSet, 70>, Opt<Cls<kPlusMinus, 2>>, Digits>>::run(p); }

void notahead_76(RdeParam *p) { Not<EOL>::run(p); }

// A newline counts as blank only after a backslash. NotEOL guards Space, which would otherwise
// accept a newline and so swallow a statement separator.
void choice_480(RdeParam *p) { Choice<Seq<Ch<kBackslash, 79>, EOL>, Seq<NotEOL, Space>>::run(p); }

void choice_241(RdeParam *p) { Choice<ComplexNumber, Literal>::run(p); }

// This is not a rule of its own, so the MulOp and Factor nodes it gathers become direct children
// of Term.
void kleene_411(RdeParam *p) { Star<Seq<WS, MulOp, WS, Factor>>::run(p); }

} // namespace vmparse
} // namespace morlix
