// The compiled core of the syntax-tree layer: comparison in a loop, structural display, the
// step-by-step runner of Q computations and the standalone backend.
#include "base/syntax.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/exception.hpp"

namespace base::syntax {

// ---------------------------------------------------------------------------
// Comparison

namespace detail {
namespace {
// One comparison put off: two borrowed nodes and the function that compares them. The nodes must
// outlive the outermost equalDeferred call, which runs the entry later.
struct PendingEq {
  const void* a;
  const void* b;
  bool (*eq)(const void*, const void*);
};
// Set just while an outermost equalDeferred runs on this thread, and then points to that call's
// local vector. Being per thread, it keeps comparisons on different threads out of each other's
// queues.
thread_local std::vector<PendingEq>* activeEq = nullptr;
}  // namespace

// The reference is handed to releaseShared here instead of being left to p's own destructor; an
// empty p is skipped.
RefLink::~RefLink() {
  if (p) base::detail::releaseShared(std::move(p));
}

// Compares without recursion when eq compares its children through this same function: the nested
// calls queue their pair and return at once, and the outermost call works the queue off. A nested
// true therefore means only "not refuted yet", so an eq must treat it as one condition among those
// that must all hold, and never negate it or branch on it. Only the outermost result is an answer.
bool equalDeferred(const void* a, const void* b, bool (*eq)(const void*, const void*)) {
  if (activeEq) {
    activeEq->push_back({a, b, eq});
    return true;
  }
  // Declared before reset, so it is destroyed after it: activeEq is back to null before the vector
  // goes, on an early return or an exception as well.
  std::vector<PendingEq> pending;
  activeEq = &pending;
  struct Reset {
    ~Reset() { activeEq = nullptr; }
  } reset;
  // The first pair runs directly, with activeEq already set, so its children land in pending. A
  // mismatch returns at once and drops whatever is still queued.
  if (!eq(a, b)) return false;
  while (!pending.empty()) {
    // Copied out before the pop, because p.eq may push more pairs and make the vector reallocate.
    // The pair queued last is taken first; as every pair must be equal, the order affects only how
    // soon a difference is found.
    const PendingEq p = pending.back();
    pending.pop_back();
    if (!p.eq(p.a, p.b)) return false;
  }
  return true;
}
namespace {
// One piece of display put off: the precedence d of its place, the borrowed node and the function
// that shows it. Its index in the vector is the piece's number.
struct PendingShow {
  int d;
  const void* node;
  void (*show)(int, const void*, std::string&);
};
// The counterpart of activeEq for display: set while the outermost showDeferred collects pieces on
// this thread, null otherwise, also while the pieces are joined.
thread_local std::vector<PendingShow>* activeShow = nullptr;
// A placeholder: a NUL byte and the piece's number. Shown text holds no raw NUL of its own
// (strings and characters are escaped, names are shown with NUL escaped).
constexpr std::size_t kMarker = 1 + sizeof(std::size_t);
}  // namespace

// Shows a tree without recursion, in two passes. A nested call writes just a marker and queues its
// node; the outermost call renders each queued node into a string of its own, then joins the
// strings with an explicit stack. If piece 0 comes out as "AppT ", marker 1, a space, marker 2,
// the join writes "AppT ", all of piece 1, the space and all of piece 2. Until that join, the text
// a nested call leaves in out is not readable output.
void showDeferred(int d, const void* node, void (*show)(int, const void*, std::string&), std::string& out) {
  if (activeShow) {
    // Taken before the push, so it equals the new entry's index. The pieces are rendered in index
    // order, which makes the same number valid for pieces later.
    const std::size_t id = activeShow->size();
    activeShow->push_back({d, node, show});
    out.push_back('\0');
    out.append(reinterpret_cast<const char*>(&id), sizeof id);
    return;
  }
  std::vector<PendingShow> pending{{d, node, show}};
  std::vector<std::string> pieces;
  {
    activeShow = &pending;
    struct Reset {
      ~Reset() { activeShow = nullptr; }
    } reset;
    // The size is read afresh each round, since p.show may queue further pieces. For the same
    // reason p is a copy: a reference into pending could dangle after a push. One string is added
    // per round, so pieces[i] belongs to pending[i].
    for (std::size_t i = 0; i < pending.size(); ++i) {
      const PendingShow p = pending[i];
      std::string s;
      p.show(p.d, p.node, s);
      pieces.push_back(std::move(s));
    }
  }
  // A piece being written out and the position from which to go on in it once the pieces nested in
  // it are done.
  struct Frame {
    std::size_t piece, pos;
  };
  std::vector<Frame> stack{{0, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    const std::string& s = pieces[f.piece];
    const std::size_t z = s.find('\0', f.pos);
    // No marker is left in this piece: its tail is written, and the piece that contains it resumes
    // after its own marker.
    if (z == std::string::npos) {
      out.append(s, f.pos, std::string::npos);
      stack.pop_back();
      continue;
    }
    out.append(s, f.pos, z - f.pos);
    std::size_t id;
    // Copied bytewise because the number sits at an arbitrary offset in the string, with no
    // alignment guaranteed.
    std::memcpy(&id, s.data() + z + 1, sizeof id);
    // Skips the whole marker, not just its first NUL, as the number's own bytes may be zero too.
    // With an 8-byte size_t and a marker found at 5, the scan resumes at 14. This must come before
    // the push below, which may reallocate the stack and leave f dangling.
    f.pos = z + kMarker;
    stack.push_back({id, 0});
  }
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Names

std::string showName(const Name& n) {
  // With module "Data.Map" and occName "insert", a NameQ or NameG gives "Data.Map.insert". A NameU
  // or NameL with occName "x" and unique 7 gives "x_7". The remaining flavours show the bare
  // occName.
  std::string s = std::visit(
      [&](const auto& f) -> std::string {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, NameQ>)
          return f.module + "." + n.occName;
        else if constexpr (std::is_same_v<F, NameG>)
          return f.module + "." + n.occName;
        else if constexpr (std::is_same_v<F, NameU> || std::is_same_v<F, NameL>)
          return n.occName + "_" + std::to_string(f.unique);
        else
          return n.occName;
      },
      n.flavour);
  // Keeps raw NULs out of shown names, which showDeferred relies on to recognise its markers. The
  // search restarts at the text just inserted, which holds no NUL, so the loop moves on and ends.
  // A three-character name with a NUL in the middle becomes six characters long.
  for (std::size_t i = 0; (i = s.find('\0', i)) != std::string::npos;) s.replace(i, 1, "\\NUL");
  return s;
}

// ---------------------------------------------------------------------------
// Display

}  // namespace base::syntax

// The parts that only this file shows: declared before any use, defined below.
#define SHOW_DECL_(T)                                                         \
  template <>                                                                 \
  struct base::Show<base::syntax::T> {                                        \
    static void showsPrec(int d, const base::syntax::T& x, std::string& out); \
  };
// Each type listed here also needs its definition below: through SHOW_VIA_, or written out by hand
// as for the two Source enums.
SHOW_DECL_(DerivStrategy)
SHOW_DECL_(Phases)
SHOW_DECL_(RuleBndr)
SHOW_DECL_(Pragma)
SHOW_DECL_(Bang)
SHOW_DECL_(FunDep)
SHOW_DECL_(InjectivityAnn)
SHOW_DECL_(TypeFamilyHead)
SHOW_DECL_(SourceUnpackedness)
SHOW_DECL_(SourceStrictness)
#undef SHOW_DECL_

namespace base::syntax {

namespace {

// One overload a constructor: its name and its fields, in order.
#define SHOW_NODE_(T, ...)                             \
  void showNode(int d, const T& x, std::string& out) { \
    (void)x;                                           \
    showCon(out, d, #T __VA_OPT__(, ) __VA_ARGS__);    \
  }
// The constructor's name in the output is the struct's own name turned into a string, so renaming
// a struct changes what is shown, and so does reordering the fields given here. For a node without
// fields, such as ArrowT, __VA_OPT__ drops the comma and the call is showCon(out, d, "ArrowT").
SHOW_NODE_(IntegerL, x.value)
SHOW_NODE_(StringL, x.value)
SHOW_NODE_(BytesPrimL, x.bytes)
SHOW_NODE_(ForallT, x.binders, x.context, x.type)
SHOW_NODE_(AppT, x.fn, x.arg)
SHOW_NODE_(SigT, x.type, x.kind)
SHOW_NODE_(VarT, x.name)
SHOW_NODE_(ConT, x.name)
SHOW_NODE_(TupleT, x.arity)
SHOW_NODE_(ArrowT)
SHOW_NODE_(ListT)
SHOW_NODE_(StarT)
SHOW_NODE_(ConstraintT)
SHOW_NODE_(LitP, x.lit)
SHOW_NODE_(VarP, x.name)
SHOW_NODE_(ConP, x.name, x.types, x.args)
SHOW_NODE_(TupP, x.elems)
SHOW_NODE_(WildP)
SHOW_NODE_(BindS, x.pat, x.exp)
SHOW_NODE_(NoBindS, x.exp)
SHOW_NODE_(VarE, x.name)
SHOW_NODE_(ConE, x.name)
SHOW_NODE_(LitE, x.lit)
SHOW_NODE_(AppE, x.fn, x.arg)
SHOW_NODE_(TupE, x.elems)
SHOW_NODE_(UnboxedTupE, x.elems)
SHOW_NODE_(DoE, x.module, x.stmts)
SHOW_NODE_(MDoE, x.module, x.stmts)
SHOW_NODE_(Bang, x.unpackedness, x.strictness)
SHOW_NODE_(NormalC, x.name, x.fields)
SHOW_NODE_(RecC, x.name, x.fields)
SHOW_NODE_(ForallC, x.binders, x.context, x.con)
SHOW_NODE_(FunDep, x.from, x.to)
SHOW_NODE_(StockStrategy)
SHOW_NODE_(AnyclassStrategy)
SHOW_NODE_(NewtypeStrategy)
SHOW_NODE_(ViaStrategy, x.via)
SHOW_NODE_(DerivClause, x.strategy, x.predicates)
SHOW_NODE_(TySynEqn, x.binders, x.lhs, x.rhs)
SHOW_NODE_(NoSig)
SHOW_NODE_(KindSig, x.kind)
SHOW_NODE_(TyVarSig, x.binder)
SHOW_NODE_(InjectivityAnn, x.result, x.determined)
SHOW_NODE_(TypeFamilyHead, x.name, x.binders, x.resultSig, x.injectivity)
SHOW_NODE_(AllPhases)
SHOW_NODE_(FromPhase, x.phase)
SHOW_NODE_(BeforePhase, x.phase)
SHOW_NODE_(RuleVar, x.name)
SHOW_NODE_(TypedRuleVar, x.name, x.type)
SHOW_NODE_(RuleP, x.name, x.typeBinders, x.binders, x.lhs, x.rhs, x.phases)
SHOW_NODE_(TySynD, x.name, x.binders, x.type)
SHOW_NODE_(DataD, x.context, x.name, x.binders, x.kind, x.cons, x.clauses)
SHOW_NODE_(NewtypeD, x.context, x.name, x.binders, x.kind, x.con, x.clauses)
SHOW_NODE_(TypeDataD, x.name, x.binders, x.kind, x.cons)
SHOW_NODE_(ClassD, x.context, x.name, x.binders, x.funDeps, x.decs)
SHOW_NODE_(SigD, x.name, x.type)
SHOW_NODE_(PragmaD, x.pragma)
SHOW_NODE_(DataFamilyD, x.name, x.binders, x.kind)
SHOW_NODE_(DataInstD, x.context, x.binders, x.type, x.kind, x.cons, x.clauses)
SHOW_NODE_(NewtypeInstD, x.context, x.binders, x.type, x.kind, x.con, x.clauses)
SHOW_NODE_(OpenTypeFamilyD, x.head)
SHOW_NODE_(ClosedTypeFamilyD, x.head, x.equations)
SHOW_NODE_(StandaloneDerivD, x.strategy, x.context, x.type)
#undef SHOW_NODE_

template <class V>
void showSum(int d, const V& v, std::string& out) {
  // Overload resolution picks the showNode for the alternative held, so an alternative added to
  // one of these variants does not compile until it has a matching SHOW_NODE_ line.
  std::visit([&](const auto& c) { showNode(d, c, out); }, v);
}
// One body for the three kinds of flag used below (Unit, Specificity, BndrVis). It is written out
// instead of using SHOW_NODE_ because PlainTV and KindedTV are templates, and the shown name must
// leave out the flag type.
template <class Flag>
void showBndr(int d, const TyVarBndr<Flag>& b, std::string& out) {
  if (const auto* p = std::get_if<PlainTV<Flag>>(&b))
    showCon(out, d, "PlainTV", p->name, p->flag);
  else {
    const auto& k = std::get<KindedTV<Flag>>(b);
    showCon(out, d, "KindedTV", k.name, k.flag, k.kind);
  }
}
// Both tables are indexed by the enumerator's numeric value, so their order must follow the enums'
// declarations.
const char* const kUnpackedness[] = {"NoSourceUnpackedness", "SourceNoUnpack", "SourceUnpack"};
const char* const kStrictness[] = {"NoSourceStrictness", "SourceLazy", "SourceStrict"};
}  // namespace

}  // namespace base::syntax

// Defines the specialisations declared above: showSum for the variants, showNode for the plain
// structs.
#define SHOW_VIA_(T, how)                                                                          \
  void base::Show<base::syntax::T>::showsPrec(int d, const base::syntax::T& x, std::string& out) { \
    base::syntax::how(d, x, out);                                                                  \
  }
SHOW_VIA_(DerivStrategy, showSum)
SHOW_VIA_(Phases, showSum)
SHOW_VIA_(RuleBndr, showSum)
SHOW_VIA_(Pragma, showSum)
SHOW_VIA_(Bang, showNode)
SHOW_VIA_(FunDep, showNode)
SHOW_VIA_(InjectivityAnn, showNode)
SHOW_VIA_(TypeFamilyHead, showNode)
#undef SHOW_VIA_
void base::Show<base::syntax::SourceUnpackedness>::showsPrec(int, const base::syntax::SourceUnpackedness& x,
                                                             std::string& out) {
  // The precedence is ignored, as a constructor name without arguments never needs parentheses.
  out += base::syntax::kUnpackedness[static_cast<int>(x)];
}
void base::Show<base::syntax::SourceStrictness>::showsPrec(int, const base::syntax::SourceStrictness& x,
                                                           std::string& out) {
  out += base::syntax::kStrictness[static_cast<int>(x)];
}

namespace base {
using namespace base::syntax;

// Shows the extent of the data, never its contents; the size stands in for the pointer as well.
// Size 4 at offset 2 gives "Bytes {bytesPtr = <4 bytes>, bytesOffset = 2, bytesSize = 4}", in
// parentheses when d is 11, the place of a constructor's argument.
void Show<Bytes>::showsPrec(int d, const Bytes& b, std::string& out) {
  showParen(out, d > 10, [&] {
    out += "Bytes {bytesPtr = <";
    out += std::to_string(b.bytesSize);
    out += " bytes>, bytesOffset = ";
    out += std::to_string(b.bytesOffset);
    out += ", bytesSize = ";
    out += std::to_string(b.bytesSize);
    out += "}";
  });
}
void Show<Lit>::showsPrec(int d, const Lit& x, std::string& out) { showSum(d, x, out); }
void Show<Specificity>::showsPrec(int, const Specificity& x, std::string& out) {
  out += x == Specificity::SpecifiedSpec ? "SpecifiedSpec" : "InferredSpec";
}
void Show<BndrVis>::showsPrec(int, const BndrVis& x, std::string& out) {
  out += x == BndrVis::BndrReq ? "BndrReq" : "BndrInvis";
}
// Type, Pat, Exp, Con and Dec keep their variant in the member node, hence x.node; Lit, Stmt and
// FamilyResultSig are passed to showSum as they are.
void Show<Type>::showsPrec(int d, const Type& x, std::string& out) { showSum(d, x.node, out); }
void Show<Pat>::showsPrec(int d, const Pat& x, std::string& out) { showSum(d, x.node, out); }
void Show<Stmt>::showsPrec(int d, const Stmt& x, std::string& out) { showSum(d, x, out); }
void Show<Exp>::showsPrec(int d, const Exp& x, std::string& out) { showSum(d, x.node, out); }
void Show<Con>::showsPrec(int d, const Con& x, std::string& out) { showSum(d, x.node, out); }
void Show<DerivClause>::showsPrec(int d, const DerivClause& x, std::string& out) { showNode(d, x, out); }
void Show<TySynEqn>::showsPrec(int d, const TySynEqn& x, std::string& out) { showNode(d, x, out); }
void Show<FamilyResultSig>::showsPrec(int d, const FamilyResultSig& x, std::string& out) { showSum(d, x, out); }
void Show<Dec>::showsPrec(int d, const Dec& x, std::string& out) { showSum(d, x.node, out); }
void Show<TyVarBndr<Unit>>::showsPrec(int d, const TyVarBndr<Unit>& x, std::string& out) { showBndr(d, x, out); }
void Show<TyVarBndr<Specificity>>::showsPrec(int d, const TyVarBndr<Specificity>& x, std::string& out) {
  showBndr(d, x, out);
}
void Show<TyVarBndr<BndrVis>>::showsPrec(int d, const TyVarBndr<BndrVis>& x, std::string& out) { showBndr(d, x, out); }

}  // namespace base

namespace base::syntax {

// ---------------------------------------------------------------------------
// Running computations

const char* quasiOpName(QuasiOp op) noexcept {
  // Indexed by the operation's numeric value, so the order must match QuasiOp. More names than
  // quasiOpCount do not compile, but fewer do, and leave null entries at the end: a new operation
  // needs its name here in the same change.
  static const char* const names[quasiOpCount] = {"newName",
                                                  "qReport",
                                                  "qRecover",
                                                  "qLookupName",
                                                  "qReify",
                                                  "qReifyFixity",
                                                  "qReifyType",
                                                  "qReifyInstances",
                                                  "qReifyRoles",
                                                  "qReifyAnnotations",
                                                  "qReifyModule",
                                                  "qReifyConStrictness",
                                                  "qLocation",
                                                  "qRunIO",
                                                  "qGetPackageRoot",
                                                  "qAddDependentFile",
                                                  "qAddTempFile",
                                                  "qAddTopDecls",
                                                  "qAddForeignFilePath",
                                                  "qAddModFinalizer",
                                                  "qAddCorePlugin",
                                                  "qGetQ",
                                                  "qPutQ",
                                                  "qIsExtEnabled",
                                                  "qExtsEnabled",
                                                  "qPutDoc",
                                                  "qGetDoc"};
  // The check covers numbers cast to QuasiOp that name no operation; they give "?" instead of an
  // access outside the table.
  const auto i = static_cast<int>(op);
  return i >= 0 && i < quasiOpCount ? names[i] : "?";
}

namespace detail {

// Both child computations are given to releaseShared before the members' own destructors run.
// Either may be null: only a recover node has other, and pure, operation and fail nodes have
// neither.
QNode::~QNode() {
  if (m) base::detail::releaseShared(std::move(m));
  if (other) base::detail::releaseShared(std::move(other));
}
void dropNode(QNodeP&& p) noexcept { base::detail::releaseShared(std::move(p)); }
QLink::~QLink() {
  if (node) dropNode(std::move(node));
}

// The NewName given here, and in the bind and fail nodes below, only fills the field: runErased
// reads op for nodes of kind Op alone.
QNodeP pureNode(std::any v) {
  return std::make_shared<const QNode>(QNode::Kind::Pure, QuasiOp::NewName, std::move(v), nullptr, nullptr, nullptr);
}
// m runs first and k is called with its result to obtain the computation that follows.
QNodeP bindNode(QNodeP m, QCont k) {
  return std::make_shared<const QNode>(QNode::Kind::Bind, QuasiOp::NewName, std::any(), std::move(m), nullptr,
                                       std::move(k));
}
// A bind whose continuation ignores the result. The closure holds next and returns that same node
// on each call, so the computation can be run more than once.
QNodeP thenNode(QNodeP m, QNodeP next) {
  return bindNode(std::move(m), [next = std::move(next)](const std::any&) { return next; });
}
// The arguments must be a std::tuple of exactly the types, in the order, that perform asks for
// under this op, since they are matched by type only at run time.
QNodeP opNode(QuasiOp op, std::any args) {
  return std::make_shared<const QNode>(QNode::Kind::Op, op, std::move(args), nullptr, nullptr, nullptr);
}
// The message must be stored as a std::string, the type to which runErased casts it back.
QNodeP failNode(std::string message) {
  return std::make_shared<const QNode>(QNode::Kind::Fail, QuasiOp::NewName, std::any(std::move(message)), nullptr,
                                       nullptr, nullptr);
}
// The main computation goes into m, the field a bind uses for its first step, so runErased
// descends into both kinds alike. The handler waits in other. Note the parameter order: handler
// first.
QNodeP recoverNode(QNodeP handler, QNodeP main) {
  return std::make_shared<const QNode>(QNode::Kind::Recover, QuasiOp::Recover, std::any(), std::move(main),
                                       std::move(handler), nullptr);
}

namespace {
// Gives a reference into the node, valid as long as the node lives. The tuple type must match the
// stored one exactly; otherwise any_cast throws std::bad_any_cast.
template <class... As>
const std::tuple<As...>& argsOf(const QNode& n) {
  return std::any_cast<const std::tuple<As...>&>(n.value);
}
// For operations whose backend method returns nothing: the continuation still gets a value, of the
// type Unit that their Q declares.
std::any unitResult() { return std::any(Unit{}); }

// Unpacks an operation's arguments, calls the backend and wraps the answer. The std::any returned
// holds the backend method's own return type, which has to agree with the result type given to op
// for the same operation in Quasi<QF> below.
std::any perform(const QNode& n, QuasiBackend& b) {
  switch (n.op) {
    case QuasiOp::NewName:
      return b.qNewName(std::get<0>(argsOf<std::string>(n)));
    case QuasiOp::Report: {
      const auto& [e, s] = argsOf<bool, std::string>(n);
      b.qReport(e, s);
      return unitResult();
    }
    case QuasiOp::LookupName: {
      const auto& [e, s] = argsOf<bool, std::string>(n);
      return b.qLookupName(e, s);
    }
    case QuasiOp::Reify:
      return b.qReify(std::get<0>(argsOf<Name>(n)));
    case QuasiOp::ReifyFixity:
      return b.qReifyFixity(std::get<0>(argsOf<Name>(n)));
    case QuasiOp::ReifyType:
      return b.qReifyType(std::get<0>(argsOf<Name>(n)));
    case QuasiOp::ReifyInstances: {
      const auto& [c, ts] = argsOf<Name, std::vector<TypeP>>(n);
      return b.qReifyInstances(c, ts);
    }
    case QuasiOp::ReifyRoles:
      return b.qReifyRoles(std::get<0>(argsOf<Name>(n)));
    case QuasiOp::ReifyAnnotations: {
      const auto& [w, t] = argsOf<AnnLookup, std::type_index>(n);
      return b.qReifyAnnotations(w, t);
    }
    case QuasiOp::ReifyModule:
      return b.qReifyModule(std::get<0>(argsOf<Module>(n)));
    case QuasiOp::ReifyConStrictness:
      return b.qReifyConStrictness(std::get<0>(argsOf<Name>(n)));
    case QuasiOp::Location:
      return b.qLocation();
    case QuasiOp::RunIO:
      // An any inside an any, on purpose. Returned plainly, the backend's any would be passed on
      // as it is and would hold the action's own result type, whereas qRunIO is declared to yield
      // a std::any.
      return std::any(std::in_place_type<std::any>, b.qRunIO(std::get<0>(argsOf<std::function<std::any()>>(n))));
    case QuasiOp::GetPackageRoot:
      return b.qGetPackageRoot();
    case QuasiOp::AddDependentFile:
      b.qAddDependentFile(std::get<0>(argsOf<std::string>(n)));
      return unitResult();
    case QuasiOp::AddTempFile:
      return b.qAddTempFile(std::get<0>(argsOf<std::string>(n)));
    case QuasiOp::AddTopDecls:
      b.qAddTopDecls(std::get<0>(argsOf<std::vector<DecP>>(n)));
      return unitResult();
    case QuasiOp::AddForeignFilePath: {
      const auto& [l, p] = argsOf<ForeignSrcLang, std::string>(n);
      b.qAddForeignFilePath(l, p);
      return unitResult();
    }
    case QuasiOp::AddModFinalizer:
      // The finalizer is handed over as a computation; it is not run here.
      b.qAddModFinalizer(std::get<0>(argsOf<Q<Unit>>(n)));
      return unitResult();
    case QuasiOp::AddCorePlugin:
      b.qAddCorePlugin(std::get<0>(argsOf<std::string>(n)));
      return unitResult();
    case QuasiOp::GetQ:
      return b.qGetQ(std::get<0>(argsOf<std::type_index>(n)));
    case QuasiOp::PutQ: {
      const auto& [t, v] = argsOf<std::type_index, std::any>(n);
      b.qPutQ(t, v);
      return unitResult();
    }
    case QuasiOp::IsExtEnabled:
      return b.qIsExtEnabled(std::get<0>(argsOf<Extension>(n)));
    case QuasiOp::ExtsEnabled:
      return b.qExtsEnabled();
    case QuasiOp::PutDoc: {
      const auto& [w, s] = argsOf<DocLoc, std::string>(n);
      b.qPutDoc(w, s);
      return unitResult();
    }
    case QuasiOp::GetDoc:
      return b.qGetDoc(std::get<0>(argsOf<DocLoc>(n)));
    // Recover has a node kind of its own, which runErased takes apart itself. Only an Op node
    // built with this operation would get here, and it ends in the error below.
    case QuasiOp::Recover:
      break;
  }
  base::error("runQ: recover is not an operation step");
}
}  // namespace

// Runs a computation and returns its final value, or lets the failure out when no recover is left
// to take it. For a bind over a recover whose main part fails and whose handler is pure 1, waiting
// grows to bind, recover; the failure removes the recover, the handler yields 1, and the bind's
// continuation is called with 1. What the backend did before a failure is not undone here.
std::any runErased(const QNodeP& q, QuasiBackend& backend) {
  // What waits for the result of the step in hand, innermost last: a bind's continuation, or a
  // recover whose main computation it is (its handler runs should the main one fail). One loop
  // runs every nesting of both.
  struct Waiting {
    QNodeP node;
    bool recover;
  };
  // Outside the try, so that the catch still finds what was waiting when the step failed.
  std::vector<Waiting> waiting;
  QNodeP cur = q;
  for (;;) {
    // Entered anew after each recovery, so a handler that fails is caught in its turn and goes to
    // the next recover outwards. Exceptions of types other than Exception leave at once, past all
    // the recovers.
    try {
      std::any value;
      for (;;) {
        switch (cur->kind) {
          case QNode::Kind::Bind:
          case QNode::Kind::Recover: {
            const QNode* n = cur.get();
            // The copy in waiting comes before cur moves on: cur may hold the last other reference
            // to this node, and n->m is read through it on the next line.
            waiting.push_back({cur, n->kind == QNode::Kind::Recover});
            cur = n->m;
            // Goes to the inner loop's next round, as there is no value yet. The breaks below
            // leave only the switch and carry their value to the code after it.
            continue;
          }
          case QNode::Kind::Pure:
            // Copied, not moved: nodes are const and shared, and the same computation may run
            // again.
            value = cur->value;
            break;
          case QNode::Kind::Op:
            value = perform(*cur, backend);
            break;
          case QNode::Kind::Fail:
            throw userError(std::any_cast<const std::string&>(cur->value));
        }
        // A finished main computation of a recover is the recover's result.
        while (!waiting.empty() && waiting.back().recover) waiting.pop_back();
        if (waiting.empty()) return value;
        // Kept in a local while its continuation runs, since the pop removes the entry that held
        // it. With the bind already gone from waiting, a continuation that throws is matched
        // against the outer entries only.
        QNodeP b = std::move(waiting.back().node);
        waiting.pop_back();
        cur = b->k(value);
      }
    } catch (const Exception&) {
      // The innermost recover whose main computation this was runs its handler instead.
      while (!waiting.empty() && !waiting.back().recover) waiting.pop_back();
      // Rethrows the original exception with its type intact.
      if (waiting.empty()) throw;
      // Copied before the pop, which may free the recover node that holds the handler.
      cur = waiting.back().node->other;
      waiting.pop_back();
    }
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Nodes

template FAMILY_EXPORT Ref<Type> Ref<Type>::make(Type);
// Explicit instantiations: the bodies of make for these node types are generated here and marked
// FAMILY_EXPORT.
template FAMILY_EXPORT Ref<Pat> Ref<Pat>::make(Pat);
template FAMILY_EXPORT Ref<Exp> Ref<Exp>::make(Exp);
template FAMILY_EXPORT Ref<Con> Ref<Con>::make(Con);
template FAMILY_EXPORT Ref<Dec> Ref<Dec>::make(Dec);
BASE_SYNTAX_MK_TYPE_(template FAMILY_EXPORT)
BASE_SYNTAX_MK_DEC_(template FAMILY_EXPORT)

ExpP varE(Name n) { return ExpP::make(Exp{VarE{std::move(n)}}); }
ExpP conE(Name n) { return ExpP::make(Exp{ConE{std::move(n)}}); }
ExpP litE(Lit l) { return ExpP::make(Exp{LitE{std::move(l)}}); }
ExpP appE(ExpP f, ExpP x) { return ExpP::make(Exp{AppE{std::move(f), std::move(x)}}); }

// ---------------------------------------------------------------------------
// The operations of Q

Q<Name> Quote<QF>::newName(const std::string& s) {
  // Only describes the operation; no name is made until runErased reaches the node. The tuple of
  // one std::string is what perform unpacks for NewName.
  return Q<Name>(detail::opNode(QuasiOp::NewName, std::tuple<std::string>(s)));
}

using QQ = Quasi<QF>;
Q<Name> QQ::qNewName(const std::string& s) { return Quote<QF>::newName(s); }
// In these methods the type given to op is the result that perform has to deliver, and the
// arguments follow the order perform unpacks: here a bool and a string, answered by unitResult.
Q<Unit> QQ::qReport(bool isError, const std::string& msg) { return op<Unit>(QuasiOp::Report, isError, msg); }
Q<std::optional<Name>> QQ::qLookupName(bool isType, const std::string& s) {
  return op<std::optional<Name>>(QuasiOp::LookupName, isType, s);
}
Q<Info> QQ::qReify(const Name& n) { return op<Info>(QuasiOp::Reify, n); }
Q<std::optional<Fixity>> QQ::qReifyFixity(const Name& n) { return op<std::optional<Fixity>>(QuasiOp::ReifyFixity, n); }
Q<TypeP> QQ::qReifyType(const Name& n) { return op<TypeP>(QuasiOp::ReifyType, n); }
Q<std::vector<DecP>> QQ::qReifyInstances(const Name& n, const std::vector<TypeP>& ts) {
  return op<std::vector<DecP>>(QuasiOp::ReifyInstances, n, ts);
}
Q<std::vector<Role>> QQ::qReifyRoles(const Name& n) { return op<std::vector<Role>>(QuasiOp::ReifyRoles, n); }
Q<std::vector<std::any>> QQ::qReifyAnnotations(const AnnLookup& where, std::type_index type) {
  return op<std::vector<std::any>>(QuasiOp::ReifyAnnotations, where, type);
}
Q<ModuleInfo> QQ::qReifyModule(const Module& m) { return op<ModuleInfo>(QuasiOp::ReifyModule, m); }
Q<std::vector<DecidedStrictness>> QQ::qReifyConStrictness(const Name& n) {
  return op<std::vector<DecidedStrictness>>(QuasiOp::ReifyConStrictness, n);
}
Q<Loc> QQ::qLocation() { return op<Loc>(QuasiOp::Location); }
Q<std::any> QQ::qRunIO(std::function<std::any()> action) { return op<std::any>(QuasiOp::RunIO, std::move(action)); }
Q<std::string> QQ::qGetPackageRoot() { return op<std::string>(QuasiOp::GetPackageRoot); }
Q<Unit> QQ::qAddDependentFile(const std::string& path) { return op<Unit>(QuasiOp::AddDependentFile, path); }
Q<std::string> QQ::qAddTempFile(const std::string& suffix) { return op<std::string>(QuasiOp::AddTempFile, suffix); }
Q<Unit> QQ::qAddTopDecls(const std::vector<DecP>& decs) { return op<Unit>(QuasiOp::AddTopDecls, decs); }
Q<Unit> QQ::qAddForeignFilePath(ForeignSrcLang lang, const std::string& path) {
  return op<Unit>(QuasiOp::AddForeignFilePath, lang, path);
}
Q<Unit> QQ::qAddModFinalizer(const Q<Unit>& fin) { return op<Unit>(QuasiOp::AddModFinalizer, fin); }
Q<Unit> QQ::qAddCorePlugin(const std::string& s) { return op<Unit>(QuasiOp::AddCorePlugin, s); }
// The type serves as the key under which qPutQ stored a value. The outer optional tells an absent
// entry from a stored any that is itself empty.
Q<std::optional<std::any>> QQ::qGetQ(std::type_index type) { return op<std::optional<std::any>>(QuasiOp::GetQ, type); }
Q<Unit> QQ::qPutQ(std::type_index type, const std::any& value) { return op<Unit>(QuasiOp::PutQ, type, value); }
Q<bool> QQ::qIsExtEnabled(const Extension& e) { return op<bool>(QuasiOp::IsExtEnabled, e); }
Q<std::vector<Extension>> QQ::qExtsEnabled() { return op<std::vector<Extension>>(QuasiOp::ExtsEnabled); }
Q<Unit> QQ::qPutDoc(const DocLoc& where, const std::string& doc) { return op<Unit>(QuasiOp::PutDoc, where, doc); }
Q<std::optional<std::string>> QQ::qGetDoc(const DocLoc& where) {
  return op<std::optional<std::string>>(QuasiOp::GetDoc, where);
}

// ---------------------------------------------------------------------------
// Backends

QuasiBackend::~QuasiBackend() = default;

// A backend that works without a compiler: it makes fresh names, runs actions, and keeps reports,
// dependencies and typed state in its own members. Questions about the program being compiled end
// in compilerOnly.
StandaloneQuasi::StandaloneQuasi(std::string packageRoot) : root_(std::move(packageRoot)) {}
StandaloneQuasi::~StandaloneQuasi() = default;

namespace {
// Must stay noreturn: the methods below that promise a value have no return statement after
// calling it. For Reify the message reads "qReify: only a compiler can answer this".
[[noreturn]] void compilerOnly(QuasiOp op) {
  base::error(std::string(quasiOpName(op)) + ": only a compiler can answer this");
}
}  // namespace

// Each call uses up one number: with nextUnique_ at 7 this name gets 7 and the next one 8, so two
// names made from the same base still differ.
Name StandaloneQuasi::qNewName(const std::string& base) { return mkNameU(base, nextUnique_++); }
// An error is recorded like any other message and does not stop the computation.
void StandaloneQuasi::qReport(bool isError, const std::string& message) { reports_.emplace_back(isError, message); }
std::optional<Name> StandaloneQuasi::qLookupName(bool, const std::string&) { compilerOnly(QuasiOp::LookupName); }
Info StandaloneQuasi::qReify(const Name&) { compilerOnly(QuasiOp::Reify); }
std::optional<Fixity> StandaloneQuasi::qReifyFixity(const Name&) { compilerOnly(QuasiOp::ReifyFixity); }
TypeP StandaloneQuasi::qReifyType(const Name&) { compilerOnly(QuasiOp::ReifyType); }
std::vector<DecP> StandaloneQuasi::qReifyInstances(const Name&, const std::vector<TypeP>&) {
  compilerOnly(QuasiOp::ReifyInstances);
}
std::vector<Role> StandaloneQuasi::qReifyRoles(const Name&) { compilerOnly(QuasiOp::ReifyRoles); }
std::vector<std::any> StandaloneQuasi::qReifyAnnotations(const AnnLookup&, std::type_index) {
  compilerOnly(QuasiOp::ReifyAnnotations);
}
ModuleInfo StandaloneQuasi::qReifyModule(const Module&) { compilerOnly(QuasiOp::ReifyModule); }
std::vector<DecidedStrictness> StandaloneQuasi::qReifyConStrictness(const Name&) {
  compilerOnly(QuasiOp::ReifyConStrictness);
}
Loc StandaloneQuasi::qLocation() { compilerOnly(QuasiOp::Location); }
// Runs the action at once on the calling thread. An Exception it throws reaches runErased, where a
// waiting recover can take it.
std::any StandaloneQuasi::qRunIO(const std::function<std::any()>& action) { return action(); }
std::string StandaloneQuasi::qGetPackageRoot() { return root_; }
// Kept in call order; a path added twice is listed twice.
void StandaloneQuasi::qAddDependentFile(const std::string& path) { dependencies_.push_back(path); }
std::string StandaloneQuasi::qAddTempFile(const std::string&) { compilerOnly(QuasiOp::AddTempFile); }
void StandaloneQuasi::qAddTopDecls(const std::vector<DecP>&) { compilerOnly(QuasiOp::AddTopDecls); }
void StandaloneQuasi::qAddForeignFilePath(ForeignSrcLang, const std::string&) {
  compilerOnly(QuasiOp::AddForeignFilePath);
}
void StandaloneQuasi::qAddModFinalizer(const Q<Unit>&) { compilerOnly(QuasiOp::AddModFinalizer); }
void StandaloneQuasi::qAddCorePlugin(const std::string&) { compilerOnly(QuasiOp::AddCorePlugin); }
// A linear search by type. The caller gets a copy, so changing it leaves the stored state as it
// was; a type never put gives nullopt.
std::optional<std::any> StandaloneQuasi::qGetQ(std::type_index type) {
  for (const auto& [t, v] : state_)
    if (t == type) return v;
  return std::nullopt;
}
// Replaces the value already held for this type, so there is at most one entry per type and the
// first match in qGetQ is the only one.
void StandaloneQuasi::qPutQ(std::type_index type, const std::any& value) {
  for (auto& [t, v] : state_)
    if (t == type) {
      v = value;
      return;
    }
  state_.emplace_back(type, value);
}
bool StandaloneQuasi::qIsExtEnabled(const Extension&) { compilerOnly(QuasiOp::IsExtEnabled); }
std::vector<Extension> StandaloneQuasi::qExtsEnabled() { compilerOnly(QuasiOp::ExtsEnabled); }
void StandaloneQuasi::qPutDoc(const DocLoc&, const std::string&) { compilerOnly(QuasiOp::PutDoc); }
std::optional<std::string> StandaloneQuasi::qGetDoc(const DocLoc&) { compilerOnly(QuasiOp::GetDoc); }

}  // namespace base::syntax
