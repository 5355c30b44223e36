#pragma once
// One interface for typed-code splices whichever of the two forms of typed code a generator is
// given (typed code over a computation, or a Q computation of a typed expression), and a way to
// run a Q computation in any Quote computation as long as it only makes fresh names.
#include <any>
#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/syntax.hpp"
#include "base/trans/class.hpp"

namespace mq_compat {

using base::App;
using base::Unit;
using base::syntax::Code;
using base::syntax::ExpP;
using base::syntax::Q;
using base::syntax::QF;
using base::syntax::TExp;

// ---------------------------------------------------------------------------
// IsCode

/// Typed code over Qm of A in the representation C: `toCode` and `fromCode`.
template <class Qm, class A, class C>
struct IsCode;

/// Typed code itself: both directions are the identity.
template <class Qm, class A>
struct IsCode<Qm, A, Code<Qm, A>> {
  static Code<Qm, A> toCode(const Code<Qm, A>& c) { return c; }
  static Code<Qm, A> fromCode(const Code<Qm, A>& c) { return c; }
};
/// A Q computation of a typed expression: viewed as typed code, and taken back out of it.
template <class A>
struct IsCode<QF, A, Q<TExp<A>>> {
  static Code<QF, A> toCode(const Q<TExp<A>>& q) { return Code<QF, A>{q}; }
  static Q<TExp<A>> fromCode(const Code<QF, A>& c) { return c.examineCode; }
};

/// `toCode c`
template <class Qm, class A, class C>
Code<Qm, A> toCode(const C& c) {
  return IsCode<Qm, A, C>::toCode(c);
}
/// `fromCode code`, into the representation C.
template <class C, class Qm, class A>
C fromCode(const Code<Qm, A>& code) {
  return IsCode<Qm, A, C>::fromCode(code);
}

// ---------------------------------------------------------------------------
// QuoteToQuasi

/// Raises the compatibility error for `operation`: ErrorCall with the message
/// "`unsafeQToQuote` does not support code that uses <operation>", located in this module.
[[noreturn]] FAMILY_EXPORT void unsupported(const std::string& operation);

/// A computation of M, given the Quasi interface: fresh names come from M, every other operation
/// raises the compatibility error when the computation reaches it.
template <class M, class A>
struct QuoteToQuasi {
  App<M, A> unQTQ;
};
template <class M>
struct QuoteToQuasiF {
  template <class A>
  using apply = QuoteToQuasi<M, A>;
};
/// `QTQ m`
template <class M, class A>
QuoteToQuasi<M, A> QTQ(App<M, A> m) {
  return QuoteToQuasi<M, A>{std::move(m)};
}

namespace detail {
/// A computation of M that raises the compatibility error when it is run, not when it is made.
template <class M, class A>
QuoteToQuasi<M, A> raiseWhenRun(const char* operation) {
  return QTQ<M, A>(base::Monad<M>::bind(base::Applicative<M>::pure(base::unit),
                                        [operation](const Unit&) -> App<M, A> { unsupported(operation); }));
}

/// The continuations still to apply after a step, innermost first, shared by the computations
/// that continue from it; a long stack is freed in a loop.
struct PendingConts {
  PendingConts(base::syntax::detail::QCont f, std::shared_ptr<const PendingConts> b)
      : k(std::move(f)), below(std::move(b)) {}
  ~PendingConts() {
    if (below) base::detail::releaseShared(std::move(below));
  }
  base::syntax::detail::QCont k;
  mutable std::shared_ptr<const PendingConts> below;
};

/// The computation of M that the Q node n, followed by the continuations `after`, stands for when
/// fresh names are all it may use: a failure, a recover or any other operation is a computation
/// that raises the compatibility error naming it when run. A left spine of binds goes onto the
/// stack in a loop, and a recover's parts are never read, so nesting costs no depth here; each
/// continuation's result is read when M runs it, once.
template <class M>
App<M, std::any> namesIn(base::syntax::detail::QNodeP n, std::shared_ptr<const PendingConts> after = nullptr) {
  using base::syntax::detail::QNode;
  while (n->kind == QNode::Kind::Bind) {
    after = std::make_shared<const PendingConts>(n->k, std::move(after));
    n = n->m;
  }
  App<M, std::any> head = [&]() -> App<M, std::any> {
    switch (n->kind) {
      case QNode::Kind::Pure:
        return base::Applicative<M>::pure(n->value);
      case QNode::Kind::Fail:
        return raiseWhenRun<M, std::any>("MonadFail.fail").unQTQ;
      case QNode::Kind::Recover:
        return raiseWhenRun<M, std::any>("qRecover").unQTQ;
      default:
        if (n->op != base::syntax::QuasiOp::NewName)
          return raiseWhenRun<M, std::any>(base::syntax::quasiOpName(n->op)).unQTQ;
        return base::Functor<M>::fmap(
            [](const base::syntax::Name& x) { return std::any(x); },
            base::syntax::Quote<M>::newName(std::get<0>(std::any_cast<const std::tuple<std::string>&>(n->value))));
    }
  }();
  if (!after) return head;
  return base::Monad<M>::bind(
      head, [after = std::move(after)](const std::any& x) { return namesIn<M>(after->k(x), after->below); });
}
}  // namespace detail

}  // namespace mq_compat

template <class M, class A>
struct base::TagTraits<mq_compat::QuoteToQuasi<M, A>> {
  using tag = mq_compat::QuoteToQuasiF<M>;
  using elem = A;
};
template <class M>
struct base::Functor<mq_compat::QuoteToQuasiF<M>> : base::FunctorDefaults<mq_compat::QuoteToQuasiF<M>> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const mq_compat::QuoteToQuasi<M, A>& x) {
    auto m = base::Functor<M>::fmap(std::forward<Fn>(f), x.unQTQ);
    return mq_compat::QuoteToQuasi<M, base::ElemOf<decltype(m)>>{std::move(m)};
  }
  template <class B, class A>
  static mq_compat::QuoteToQuasi<M, B> replaceWith(const B& b, const mq_compat::QuoteToQuasi<M, A>& x) {
    return {base::Functor<M>::replaceWith(b, x.unQTQ)};
  }
};
template <class M>
struct base::Applicative<mq_compat::QuoteToQuasiF<M>> : base::ApplicativeDefaults<mq_compat::QuoteToQuasiF<M>> {
  template <class A>
  static auto pure(A&& a) {
    return mq_compat::QuoteToQuasi<M, std::decay_t<A>>{base::Applicative<M>::pure(std::forward<A>(a))};
  }
  template <class FF, class FA>
  static auto ap(const FF& ff, const FA& fa) {
    auto m = base::Applicative<M>::ap(ff.unQTQ, fa.unQTQ);
    return mq_compat::QuoteToQuasi<M, base::ElemOf<decltype(m)>>{std::move(m)};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const mq_compat::QuoteToQuasi<M, A>& a, const mq_compat::QuoteToQuasi<M, B>& b) {
    auto m = base::Applicative<M>::liftA2(std::move(f), a.unQTQ, b.unQTQ);
    return mq_compat::QuoteToQuasi<M, base::ElemOf<decltype(m)>>{std::move(m)};
  }
  template <class A, class B>
  static mq_compat::QuoteToQuasi<M, B> apRight(const mq_compat::QuoteToQuasi<M, A>& a,
                                               const mq_compat::QuoteToQuasi<M, B>& b) {
    return {base::Applicative<M>::apRight(a.unQTQ, b.unQTQ)};
  }
  template <class A, class B>
  static mq_compat::QuoteToQuasi<M, A> apLeft(const mq_compat::QuoteToQuasi<M, A>& a,
                                              const mq_compat::QuoteToQuasi<M, B>& b) {
    return {base::Applicative<M>::apLeft(a.unQTQ, b.unQTQ)};
  }
};
template <class M>
struct base::Monad<mq_compat::QuoteToQuasiF<M>> : base::MonadDefaults<mq_compat::QuoteToQuasiF<M>> {
  template <class A, class K>
  static auto bind(const mq_compat::QuoteToQuasi<M, A>& m, K k) {
    auto r = base::Monad<M>::bind(m.unQTQ, [k = std::move(k)](const A& a) mutable { return k(a).unQTQ; });
    return mq_compat::QuoteToQuasi<M, base::ElemOf<decltype(r)>>{std::move(r)};
  }
  template <class A, class B>
  static mq_compat::QuoteToQuasi<M, B> then(const mq_compat::QuoteToQuasi<M, A>& a,
                                            const mq_compat::QuoteToQuasi<M, B>& b) {
    return {base::Monad<M>::then(a.unQTQ, b.unQTQ)};
  }
  template <class A>
  static auto return_(A&& a) {
    return mq_compat::QuoteToQuasi<M, std::decay_t<A>>{base::Monad<M>::return_(std::forward<A>(a))};
  }
};
/// `liftIO` raises the compatibility error "liftIO" when run.
template <class M>
struct base::MonadIO<mq_compat::QuoteToQuasiF<M>> {
  template <class IOA>
  static auto liftIO(const IOA&) {
    return mq_compat::detail::raiseWhenRun<M, base::ElemOf<IOA>>("liftIO");
  }
};
/// `fail` raises the compatibility error "MonadFail.fail" when run, never a failure of M.
template <class M>
struct base::MonadFail<mq_compat::QuoteToQuasiF<M>> {
  template <class A>
  static mq_compat::QuoteToQuasi<M, A> fail(const std::string&) {
    return mq_compat::detail::raiseWhenRun<M, A>("MonadFail.fail");
  }
};
/// Fresh names from M; every other operation raises the compatibility error with its own name.
template <class M>
struct base::syntax::Quote<mq_compat::QuoteToQuasiF<M>> {
  static mq_compat::QuoteToQuasi<M, Name> newName(const std::string& s) {
    return mq_compat::QTQ<M, Name>(base::syntax::Quote<M>::newName(s));
  }
};
template <class M>
struct base::syntax::Quasi<mq_compat::QuoteToQuasiF<M>> {
  template <class A>
  using R = mq_compat::QuoteToQuasi<M, A>;
  template <class A>
  static R<A> no(const char* op) {
    return mq_compat::detail::raiseWhenRun<M, A>(op);
  }
  static R<Name> qNewName(const std::string& s) { return base::syntax::Quote<mq_compat::QuoteToQuasiF<M>>::newName(s); }
  static R<Unit> qReport(bool, const std::string&) { return no<Unit>("qReport"); }
  template <class A>
  static R<A> qRecover(const R<A>&, const R<A>&) {
    return no<A>("qRecover");
  }
  static R<std::optional<Name>> qLookupName(bool, const std::string&) { return no<std::optional<Name>>("qLookupName"); }
  static R<Info> qReify(const Name&) { return no<Info>("qReify"); }
  static R<std::optional<Fixity>> qReifyFixity(const Name&) { return no<std::optional<Fixity>>("qReifyFixity"); }
  static R<TypeP> qReifyType(const Name&) { return no<TypeP>("qReifyType"); }
  static R<std::vector<DecP>> qReifyInstances(const Name&, const std::vector<TypeP>&) {
    return no<std::vector<DecP>>("qReifyInstances");
  }
  static R<std::vector<Role>> qReifyRoles(const Name&) { return no<std::vector<Role>>("qReifyRoles"); }
  static R<std::vector<std::any>> qReifyAnnotations(const AnnLookup&, std::type_index) {
    return no<std::vector<std::any>>("qReifyAnnotations");
  }
  static R<ModuleInfo> qReifyModule(const Module&) { return no<ModuleInfo>("qReifyModule"); }
  static R<std::vector<DecidedStrictness>> qReifyConStrictness(const Name&) {
    return no<std::vector<DecidedStrictness>>("qReifyConStrictness");
  }
  static R<Loc> qLocation() { return no<Loc>("qLocation"); }
  static R<std::any> qRunIO(const std::function<std::any()>&) { return no<std::any>("qRunIO"); }
  static R<std::string> qGetPackageRoot() { return no<std::string>("qGetPackageRoot"); }
  static R<Unit> qAddDependentFile(const std::string&) { return no<Unit>("qAddDependentFile"); }
  static R<std::string> qAddTempFile(const std::string&) { return no<std::string>("qAddTempFile"); }
  static R<Unit> qAddTopDecls(const std::vector<DecP>&) { return no<Unit>("qAddTopDecls"); }
  static R<Unit> qAddForeignFilePath(ForeignSrcLang, const std::string&) { return no<Unit>("qAddForeignFilePath"); }
  static R<Unit> qAddModFinalizer(const Q<Unit>&) { return no<Unit>("qAddModFinalizer"); }
  static R<Unit> qAddCorePlugin(const std::string&) { return no<Unit>("qAddCorePlugin"); }
  static R<std::optional<std::any>> qGetQ(std::type_index) { return no<std::optional<std::any>>("qGetQ"); }
  static R<Unit> qPutQ(std::type_index, const std::any&) { return no<Unit>("qPutQ"); }
  static R<bool> qIsExtEnabled(const Extension&) { return no<bool>("qIsExtEnabled"); }
  static R<std::vector<Extension>> qExtsEnabled() { return no<std::vector<Extension>>("qExtsEnabled"); }
  static R<Unit> qPutDoc(const DocLoc&, const std::string&) { return no<Unit>("qPutDoc"); }
  static R<std::optional<std::string>> qGetDoc(const DocLoc&) { return no<std::optional<std::string>>("qGetDoc"); }
};

namespace mq_compat {

namespace detail {
/// What unsafeQToQuote<QF> gives, erased: the Q computation that q's node stands for, whose result
/// is q's own (the erased value taken out of the any namesIn<QF> wraps it in). Compiled once, so a
/// program converting computations of many types into Q instantiates nothing per type.
FAMILY_EXPORT base::syntax::detail::QNodeP namesInQ(const base::syntax::detail::QNodeP& q);
}  // namespace detail

/// Runs a Q computation in the Quote computation M: fresh names and the monad's operations work;
/// any other Quasi operation, liftIO or fail raises the compatibility error when reached.
template <class M, class A>
App<M, A> unsafeQToQuote(const Q<A>& q) {
  // What reading q through QuoteToQuasi's Quasi table gives, read directly: every operation but a
  // fresh name is one raising computation, so a program instantiates M's pure, bind and fmap and
  // its newName only, not the table's 27 entries and their result types.
  if constexpr (std::is_same_v<M, QF>)
    return Q<A>(detail::namesInQ(q.node()));
  else
    return base::Functor<M>::fmap([](const std::any& r) { return std::any_cast<A>(r); }, detail::namesIn<M>(q.node()));
}

/// `unTypeQ` over any Quote computation.
template <class M, class A>
App<M, ExpP> unTypeQQuote(const App<M, TExp<A>>& m) {
  return base::syntax::unTypeQ<M, A>(m);
}
/// `unsafeTExpCoerce` over any Quote computation: no check of the type.
template <class A, class M>
App<M, TExp<A>> unsafeTExpCoerceQuote(const App<M, ExpP>& m) {
  return base::syntax::unsafeTExpCoerce<A, M>(m);
}
/// `lift` over any Quote computation.
template <class M, class T>
App<M, ExpP> liftQuote(const T& x) {
  return unsafeQToQuote<M>(base::syntax::lift(x));
}
/// `liftTyped` over any Quote computation.
template <class M, class T>
Code<M, T> liftTypedQuote(const T& x) {
  return Code<M, T>{unsafeQToQuote<M>(base::syntax::liftTyped(x).examineCode)};
}
/// `liftString` over any Quote computation: the string literal.
template <class M>
App<M, ExpP> liftStringQuote(const std::u32string& s) {
  return base::Applicative<M>::pure(base::syntax::litE(base::syntax::StringL{s}));
}

// ---------------------------------------------------------------------------
// Splices: typed code over M.

template <class M, class A>
using Splice = Code<M, A>;

/// `bindCode`: runs the action, applies k and runs the splice it gives.
template <class M, class X, class K>
auto bindSplice(const App<M, X>& m, K k) {
  return base::syntax::bindCode<M, X>(m, std::move(k));
}
/// `bindCode_`: runs the action, drops its result, runs the splice.
template <class M, class X, class A>
Splice<M, A> bindSplice_(const App<M, X>& m, const Splice<M, A>& s) {
  return base::syntax::bindCode_<M, X, A>(m, s);
}
/// `examineCode`: the computation under the splice.
template <class M, class A>
App<M, TExp<A>> examineSplice(const Splice<M, A>& s) {
  return s.examineCode;
}
/// The splice whose computation is f applied to s's.
template <class N, class M, class A, class Fn>
Splice<N, A> hoistSplice(Fn&& f, const Splice<M, A>& s) {
  return base::syntax::hoistCode<N>(std::forward<Fn>(f), s);
}
/// `joinCode`: runs the computation, then the splice it gives.
template <class M, class A>
Splice<M, A> joinSplice(const App<M, Splice<M, A>>& m) {
  return base::syntax::joinCode<M, A>(m);
}
/// `liftCode`: a computation of a typed expression as a splice.
template <class M, class A>
Splice<M, A> liftSplice(const App<M, TExp<A>>& m) {
  return base::syntax::liftCode<M, A>(m);
}
/// The splice whose computation is pure e.
template <class M, class A>
Splice<M, A> expToSplice(const TExp<A>& e) {
  return Splice<M, A>{base::Applicative<M>::pure(e)};
}
/// `unsafeTExpCoerce`: a computed untyped expression as a splice of any type, unchecked.
template <class A, class M>
Splice<M, A> unsafeSpliceCoerce(const App<M, ExpP>& m) {
  return base::syntax::unsafeCodeCoerce<A, M>(m);
}
/// `unTypeCode`: the computation of the untyped expression.
template <class M, class A>
App<M, ExpP> unTypeSplice(const Splice<M, A>& s) {
  return base::syntax::unTypeCode<M, A>(s);
}
/// A splice that lifts x and takes the expression as typed.
template <class M, class T>
Splice<M, T> liftTypedFromUntypedSplice(const T& x) {
  return Splice<M, T>{base::syntax::unsafeTExpCoerce<T, M>(liftQuote<M>(x))};
}

}  // namespace mq_compat
