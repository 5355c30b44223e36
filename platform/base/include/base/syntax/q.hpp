#pragma once
// Q: a generator's computation, kept as a value (a program of Quasi operations joined by binds)
// so that one computation runs in any Quasi instance: directly on a QuasiBackend, or read into
// another monad through that monad's Quasi table. Quote is the smaller interface of monads that can
// only make fresh names; QuasiQuoter holds the four quoting functions of a quasi-quoter.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>
#include "base/export.hpp"

#include "base/exception.hpp"
#include "base/monad.hpp"
#include "base/monad_fail.hpp"
#include "base/syntax/quasi.hpp"

namespace base::syntax {

namespace detail {
using QCont = std::function<QNodeP(const std::any&)>;

/// One step of a computation. Long chains of binds are freed in a loop.
struct FAMILY_EXPORT QNode {
  enum class Kind : std::uint8_t { Pure, Bind, Op, Fail, Recover };
  Kind kind;
  QuasiOp op = QuasiOp::NewName;
  std::any value;   // Pure: the result; Op: the arguments as a tuple; Fail: the message
  QNodeP m, other;  // Bind: the first computation; Recover: m the main one, other the handler
  QCont k;          // Bind: the rest, given the first one's result
  QNode(Kind kd, QuasiOp o, std::any v, QNodeP a, QNodeP b, QCont c)
      : kind(kd), op(o), value(std::move(v)), m(std::move(a)), other(std::move(b)), k(std::move(c)) {}
  ~QNode();
};

/// The node a Q holds, erased: freeing a computation (a long chain of binds in a loop) is compiled
/// once in the kernel, not in each program for each result type.
struct FAMILY_EXPORT QLink {
  QNodeP node;
  explicit QLink(QNodeP n) noexcept : node(std::move(n)) {}
  QLink(const QLink&) noexcept = default;
  QLink(QLink&&) noexcept = default;
  QLink& operator=(const QLink&) = delete;
  QLink& operator=(QLink&&) = delete;
  ~QLink();
};

FAMILY_EXPORT QNodeP pureNode(std::any v);
FAMILY_EXPORT QNodeP bindNode(QNodeP m, QCont k);
/// `m >> next`: runs m, drops its result, runs next.
FAMILY_EXPORT QNodeP thenNode(QNodeP m, QNodeP next);
FAMILY_EXPORT QNodeP opNode(QuasiOp op, std::any args);
FAMILY_EXPORT QNodeP failNode(std::string message);
FAMILY_EXPORT QNodeP recoverNode(QNodeP handler, QNodeP main);
/// Runs a computation on a backend, one step at a time; the result, erased.
FAMILY_EXPORT std::any runErased(const QNodeP& q, QuasiBackend& backend);
/// Drops a node without nesting destructor calls.
FAMILY_EXPORT void dropNode(QNodeP&& p) noexcept;
}  // namespace detail

template <class T>
class Q {
 public:
  using value_type = T;
  explicit Q(detail::QNodeP node) noexcept : link_(std::move(node)) {}
  Q(const Q&) noexcept = default;
  Q(Q&&) noexcept = default;
  Q& operator=(const Q& o) noexcept {
    Q(o).swap(*this);
    return *this;
  }
  Q& operator=(Q&& o) noexcept {
    Q(std::move(o)).swap(*this);
    return *this;
  }
  void swap(Q& o) noexcept { link_.node.swap(o.link_.node); }
  const detail::QNodeP& node() const noexcept { return link_.node; }

  /// Runs the computation on `backend`.
  T run(QuasiBackend& backend) const { return std::any_cast<T>(detail::runErased(link_.node, backend)); }
  /// Runs the computation on a fresh StandaloneQuasi with no package root.
  T run() const {
    StandaloneQuasi standalone;
    return run(standalone);
  }

 private:
  detail::QLink link_;
};

/// Runs `q` on `backend`.
template <class T>
T runQ(const Q<T>& q, QuasiBackend& backend) {
  return q.run(backend);
}

/// A computation that gives v.
template <class T>
Q<std::decay_t<T>> pureQ(T&& v) {
  using D = std::decay_t<T>;
  return Q<D>(detail::pureNode(std::any(std::in_place_type<D>, std::forward<T>(v))));
}

/// `m >>= k` where k gives a Q.
template <class A, class K>
auto bindQ(const Q<A>& m, K k) {
  using QB = std::invoke_result_t<K&, const A&>;
  return QB(detail::bindNode(
      m.node(), [k = std::move(k)](const std::any& a) mutable { return k(std::any_cast<const A&>(a)).node(); }));
}

/// `fmap f m`.
template <class Fn, class A>
auto fmapQ(Fn f, const Q<A>& m) {
  using B = std::decay_t<std::invoke_result_t<Fn&, const A&>>;
  return bindQ(m, [f = std::move(f)](const A& a) mutable { return pureQ<B>(f(a)); });
}

/// `fail msg`: a computation that fails with `msg` where it runs.
template <class A>
Q<A> failQ(std::string message) {
  return Q<A>(detail::failNode(std::move(message)));
}

struct QF {
  template <class A>
  using apply = Q<A>;
};

}  // namespace base::syntax

template <class A>
struct base::TagTraits<base::syntax::Q<A>> {
  using tag = base::syntax::QF;
  using elem = A;
};
template <>
struct base::Functor<base::syntax::QF> : base::FunctorDefaults<base::syntax::QF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const base::syntax::Q<A>& m) {
    return base::syntax::fmapQ(std::forward<Fn>(f), m);
  }
};
template <>
struct base::Applicative<base::syntax::QF> : base::ApplicativeDefaults<base::syntax::QF> {
  template <class A>
  static auto pure(A&& x) {
    return base::syntax::pureQ(std::forward<A>(x));
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const base::syntax::Q<A>& a, const base::syntax::Q<B>& b) {
    return base::syntax::bindQ(
        a, [f, b](const A& x) { return base::syntax::fmapQ([f, x](const B& y) { return f(x, y); }, b); });
  }
};
template <>
struct base::Monad<base::syntax::QF> : base::MonadDefaults<base::syntax::QF> {
  template <class A, class K>
  static auto bind(const base::syntax::Q<A>& m, K k) {
    return base::syntax::bindQ(m, std::move(k));
  }
  // The dropped result is never read, so the kernel's one continuation serves every type.
  template <class A, class B>
  static base::syntax::Q<B> then(const base::syntax::Q<A>& a, const base::syntax::Q<B>& b) {
    return base::syntax::Q<B>(base::syntax::detail::thenNode(a.node(), b.node()));
  }
};
template <>
struct base::MonadFail<base::syntax::QF> {
  template <class A>
  static base::syntax::Q<A> fail(const std::string& message) {
    return base::syntax::failQ<A>(message);
  }
};

namespace base::syntax {

// ---------------------------------------------------------------------------
// Quote

/// The Quote table of a monad tag: `newName`, a fresh name from a base string. Its superclass is
/// the tag's Monad instance.
template <class M>
struct Quote;

/// M is a monad that can make fresh names.
template <class M>
concept IsQuote = IsMonad<M> && requires(const std::string& s) {
  { Quote<M>::newName(s) } -> std::same_as<App<M, Name>>;
};

/// `newName s` in the monad named by its tag.
template <class M>
App<M, Name> newName(const std::string& s) {
  return Quote<M>::newName(s);
}

template <>
struct Quote<QF> {
  FAMILY_EXPORT static Q<Name> newName(const std::string& s);
};

// ---------------------------------------------------------------------------
// Quasi

/// The Quasi table of a monad tag: the 27 operations below, in slot order, with the tag's Quote
/// and MonadFail instances (and a way to run an input/output action) as its superclasses.
///   qNewName(s) -> M Name                  qReport(isError, msg) -> M Unit
///   qRecover<A>(handler, main) -> M A      qLookupName(isType, s) -> M (optional Name)
///   qReify(n) -> M Info                    qReifyFixity(n) -> M (optional Fixity)
///   qReifyType(n) -> M TypeP               qReifyInstances(n, types) -> M [DecP]
///   qReifyRoles(n) -> M [Role]             qReifyAnnotations(where, type) -> M [any]
///   qReifyModule(m) -> M ModuleInfo        qReifyConStrictness(n) -> M [DecidedStrictness]
///   qLocation() -> M Loc                   qRunIO(action) -> M any
///   qGetPackageRoot() -> M string          qAddDependentFile(path) -> M Unit
///   qAddTempFile(suffix) -> M string       qAddTopDecls(decs) -> M Unit
///   qAddForeignFilePath(lang, path) -> M Unit   qAddModFinalizer(q) -> M Unit
///   qAddCorePlugin(s) -> M Unit            qGetQ(type) -> M (optional any)
///   qPutQ(type, value) -> M Unit           qIsExtEnabled(ext) -> M bool
///   qExtsEnabled() -> M [Extension]        qPutDoc(where, doc) -> M Unit
///   qGetDoc(where) -> M (optional string)
template <class M>
struct Quasi;

// The operations are compiled in the kernel: each one's argument tuple and its erasure are made
// once there, not in every program that builds a computation.
template <>
struct Quasi<QF> {
  template <class R, class... As>
  static Q<R> op(QuasiOp o, As... as) {
    return Q<R>(detail::opNode(o, std::tuple<As...>(std::move(as)...)));
  }
  FAMILY_EXPORT static Q<Name> qNewName(const std::string& s);
  FAMILY_EXPORT static Q<Unit> qReport(bool isError, const std::string& msg);
  template <class A>
  static Q<A> qRecover(const Q<A>& handler, const Q<A>& main) {
    return Q<A>(detail::recoverNode(handler.node(), main.node()));
  }
  FAMILY_EXPORT static Q<std::optional<Name>> qLookupName(bool isType, const std::string& s);
  FAMILY_EXPORT static Q<Info> qReify(const Name& n);
  FAMILY_EXPORT static Q<std::optional<Fixity>> qReifyFixity(const Name& n);
  FAMILY_EXPORT static Q<TypeP> qReifyType(const Name& n);
  FAMILY_EXPORT static Q<std::vector<DecP>> qReifyInstances(const Name& n, const std::vector<TypeP>& ts);
  FAMILY_EXPORT static Q<std::vector<Role>> qReifyRoles(const Name& n);
  FAMILY_EXPORT static Q<std::vector<std::any>> qReifyAnnotations(const AnnLookup& where, std::type_index type);
  FAMILY_EXPORT static Q<ModuleInfo> qReifyModule(const Module& m);
  FAMILY_EXPORT static Q<std::vector<DecidedStrictness>> qReifyConStrictness(const Name& n);
  FAMILY_EXPORT static Q<Loc> qLocation();
  FAMILY_EXPORT static Q<std::any> qRunIO(std::function<std::any()> action);
  FAMILY_EXPORT static Q<std::string> qGetPackageRoot();
  FAMILY_EXPORT static Q<Unit> qAddDependentFile(const std::string& path);
  FAMILY_EXPORT static Q<std::string> qAddTempFile(const std::string& suffix);
  FAMILY_EXPORT static Q<Unit> qAddTopDecls(const std::vector<DecP>& decs);
  FAMILY_EXPORT static Q<Unit> qAddForeignFilePath(ForeignSrcLang lang, const std::string& path);
  FAMILY_EXPORT static Q<Unit> qAddModFinalizer(const Q<Unit>& fin);
  FAMILY_EXPORT static Q<Unit> qAddCorePlugin(const std::string& s);
  FAMILY_EXPORT static Q<std::optional<std::any>> qGetQ(std::type_index type);
  FAMILY_EXPORT static Q<Unit> qPutQ(std::type_index type, const std::any& value);
  FAMILY_EXPORT static Q<bool> qIsExtEnabled(const Extension& e);
  FAMILY_EXPORT static Q<std::vector<Extension>> qExtsEnabled();
  FAMILY_EXPORT static Q<Unit> qPutDoc(const DocLoc& where, const std::string& doc);
  FAMILY_EXPORT static Q<std::optional<std::string>> qGetDoc(const DocLoc& where);
};

/// `runIO action`: runs an input/output action where the computation runs.
template <class Fn>
auto runIO(Fn action) {
  using A = std::decay_t<std::invoke_result_t<Fn&>>;
  return fmapQ(
      [](const std::any& r) { return std::any_cast<A>(r); },
      Quasi<QF>::qRunIO([action = std::move(action)]() mutable { return std::any(std::in_place_type<A>, action()); }));
}
/// `report isError msg`.
inline Q<Unit> report(bool isError, const std::string& msg) { return Quasi<QF>::qReport(isError, msg); }
/// `recover handler main`: runs main; if it fails, runs handler instead.
template <class A>
Q<A> recover(const Q<A>& handler, const Q<A>& main) {
  return Quasi<QF>::qRecover(handler, main);
}
/// `getPackageRoot`.
inline Q<std::string> getPackageRoot() { return Quasi<QF>::qGetPackageRoot(); }
/// `addDependentFile path`.
inline Q<Unit> addDependentFile(const std::string& path) { return Quasi<QF>::qAddDependentFile(path); }

namespace detail {

/// The erased reading of one computation in M: binds become M's binds, operations M's Quasi slots.
template <class M>
App<M, std::any> interpretIn(QNodeP n, QNodeP after = nullptr);

/// A step's result as the runner keeps it: an any holding the R (an any holding an any for R = any).
template <class M, class R>
App<M, std::any> eraseIn(const App<M, R>& m) {
  return Functor<M>::fmap([](const R& r) { return std::any(std::in_place_type<R>, r); }, m);
}

template <class M, class... As, class Fn>
auto applyArgs(const std::any& args, Fn&& f) {
  return std::apply(std::forward<Fn>(f), std::any_cast<const std::tuple<As...>&>(args));
}

template <class M>
App<M, std::any> opIn(const QNode& n) {
  using T = Quasi<M>;
  const std::any& a = n.value;
  switch (n.op) {
    case QuasiOp::NewName:
      return eraseIn<M>(applyArgs<M, std::string>(a, [](const auto& s) { return T::qNewName(s); }));
    case QuasiOp::Report:
      return eraseIn<M>(applyArgs<M, bool, std::string>(a, [](bool e, const auto& s) { return T::qReport(e, s); }));
    case QuasiOp::LookupName:
      return eraseIn<M>(applyArgs<M, bool, std::string>(a, [](bool e, const auto& s) { return T::qLookupName(e, s); }));
    case QuasiOp::Reify:
      return eraseIn<M>(applyArgs<M, Name>(a, [](const auto& x) { return T::qReify(x); }));
    case QuasiOp::ReifyFixity:
      return eraseIn<M>(applyArgs<M, Name>(a, [](const auto& x) { return T::qReifyFixity(x); }));
    case QuasiOp::ReifyType:
      return eraseIn<M>(applyArgs<M, Name>(a, [](const auto& x) { return T::qReifyType(x); }));
    case QuasiOp::ReifyInstances:
      return eraseIn<M>(applyArgs<M, Name, std::vector<TypeP>>(
          a, [](const auto& x, const auto& ts) { return T::qReifyInstances(x, ts); }));
    case QuasiOp::ReifyRoles:
      return eraseIn<M>(applyArgs<M, Name>(a, [](const auto& x) { return T::qReifyRoles(x); }));
    case QuasiOp::ReifyAnnotations:
      return eraseIn<M>(applyArgs<M, AnnLookup, std::type_index>(
          a, [](const auto& w, const auto& t) { return T::qReifyAnnotations(w, t); }));
    case QuasiOp::ReifyModule:
      return eraseIn<M>(applyArgs<M, Module>(a, [](const auto& x) { return T::qReifyModule(x); }));
    case QuasiOp::ReifyConStrictness:
      return eraseIn<M>(applyArgs<M, Name>(a, [](const auto& x) { return T::qReifyConStrictness(x); }));
    case QuasiOp::Location:
      return eraseIn<M>(T::qLocation());
    case QuasiOp::RunIO:
      return eraseIn<M>(applyArgs<M, std::function<std::any()>>(a, [](const auto& f) { return T::qRunIO(f); }));
    case QuasiOp::GetPackageRoot:
      return eraseIn<M>(T::qGetPackageRoot());
    case QuasiOp::AddDependentFile:
      return eraseIn<M>(applyArgs<M, std::string>(a, [](const auto& s) { return T::qAddDependentFile(s); }));
    case QuasiOp::AddTempFile:
      return eraseIn<M>(applyArgs<M, std::string>(a, [](const auto& s) { return T::qAddTempFile(s); }));
    case QuasiOp::AddTopDecls:
      return eraseIn<M>(applyArgs<M, std::vector<DecP>>(a, [](const auto& ds) { return T::qAddTopDecls(ds); }));
    case QuasiOp::AddForeignFilePath:
      return eraseIn<M>(applyArgs<M, ForeignSrcLang, std::string>(
          a, [](auto l, const auto& s) { return T::qAddForeignFilePath(l, s); }));
    case QuasiOp::AddModFinalizer:
      return eraseIn<M>(applyArgs<M, Q<Unit>>(a, [](const auto& q) { return T::qAddModFinalizer(q); }));
    case QuasiOp::AddCorePlugin:
      return eraseIn<M>(applyArgs<M, std::string>(a, [](const auto& s) { return T::qAddCorePlugin(s); }));
    case QuasiOp::GetQ:
      return eraseIn<M>(applyArgs<M, std::type_index>(a, [](const auto& t) { return T::qGetQ(t); }));
    case QuasiOp::PutQ:
      return eraseIn<M>(
          applyArgs<M, std::type_index, std::any>(a, [](const auto& t, const auto& v) { return T::qPutQ(t, v); }));
    case QuasiOp::IsExtEnabled:
      return eraseIn<M>(applyArgs<M, Extension>(a, [](const auto& e) { return T::qIsExtEnabled(e); }));
    case QuasiOp::ExtsEnabled:
      return eraseIn<M>(T::qExtsEnabled());
    case QuasiOp::PutDoc:
      return eraseIn<M>(
          applyArgs<M, DocLoc, std::string>(a, [](const auto& w, const auto& s) { return T::qPutDoc(w, s); }));
    case QuasiOp::GetDoc:
      return eraseIn<M>(applyArgs<M, DocLoc>(a, [](const auto& w) { return T::qGetDoc(w); }));
    case QuasiOp::Recover:
      break;
  }
  base::error("runQ: recover is not an operation step");
}

template <class M>
App<M, std::any> interpretIn(QNodeP n, QNodeP after) {
  // `after` is the stack of continuations still to apply, innermost on top, kept as bind nodes
  // (k the continuation, m the rest of the stack) so that a long one is freed in a loop. A left
  // spine of binds goes onto it in a loop, and a continuation's result is read, with what is
  // left of the stack, when M runs it: nothing is rebuilt per step. The parts of nested
  // recovers are read from an explicit stack of frames, not by recursion.
  struct Frame {
    QNodeP node;
    QNodeP after;
    std::optional<App<M, std::any>> handler;  // once read, for a recover
    bool started = false;
  };
  std::vector<Frame> frames;
  frames.push_back(Frame{std::move(n), std::move(after), std::nullopt, false});
  std::optional<App<M, std::any>> done;  // what the frame just finished gives
  for (;;) {
    Frame& f = frames.back();
    std::optional<App<M, std::any>> head;
    if (!f.started) {
      f.started = true;
      while (f.node->kind == QNode::Kind::Bind) {
        f.after = bindNode(f.after, f.node->k);
        f.node = f.node->m;
      }
      switch (f.node->kind) {
        case QNode::Kind::Pure:
          head.emplace(Applicative<M>::pure(f.node->value));
          break;
        case QNode::Kind::Fail:
          head.emplace(MonadFail<M>::template fail<std::any>(std::any_cast<const std::string&>(f.node->value)));
          break;
        case QNode::Kind::Recover: {
          QNodeP handler = f.node->other;
          frames.push_back(Frame{std::move(handler), nullptr, std::nullopt, false});
          continue;
        }
        default:
          head.emplace(opIn<M>(*f.node));
          break;
      }
    } else if (!f.handler) {
      f.handler = std::move(done);
      QNodeP main = f.node->m;
      frames.push_back(Frame{std::move(main), nullptr, std::nullopt, false});
      continue;
    } else {
      head.emplace(Quasi<M>::template qRecover<std::any>(*f.handler, *done));
    }
    QNodeP rest = std::move(f.after);
    frames.pop_back();
    if (rest) {
      done.emplace(Monad<M>::bind(
          *head, [rest = std::move(rest)](const std::any& x) { return interpretIn<M>(rest->k(x), rest->m); }));
    } else {
      done = std::move(head);
    }
    if (frames.empty()) return std::move(*done);
  }
}

}  // namespace detail

/// Reads a computation into the monad M through M's Quasi table.
template <class M, class T>
App<M, T> runQ(const Q<T>& q) {
  if constexpr (std::is_same_v<M, QF>) {
    return q;
  } else {
    return Functor<M>::fmap([](const std::any& r) { return std::any_cast<T>(r); }, detail::interpretIn<M>(q.node()));
  }
}

// ---------------------------------------------------------------------------
// Quasi-quoters

/// A quasi-quoter: four quoting functions, for expressions, patterns, types and declarations.
/// Each takes the quotation text.
struct QuasiQuoter {
  std::function<Q<ExpP>(const std::u32string&)> quoteExp;
  std::function<Q<PatP>(const std::u32string&)> quotePat;
  std::function<Q<TypeP>(const std::u32string&)> quoteType;
  std::function<Q<std::vector<DecP>>(const std::u32string&)> quoteDec;
};

}  // namespace base::syntax
