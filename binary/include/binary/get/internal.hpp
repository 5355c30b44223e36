#pragma once
// The decoder core: Get, the internal Decoder, readN, withInputChunks and the combinators.
//
// A Get<A> is a function of the current chunk and a success continuation; it returns an
// internal Decoder of the whole run. Values of Decoder are immutable: a Partial resumed twice
// gives two independent runs.
//
// Continuations are called through callK, which now and then returns a Continue instead of
// calling on; the run's driver loops over those, so long sequences of reads (a list of 10^7
// elements, `many`) never deepen the C++ stack. Continue is never handed to a caller: every
// public entry point drives it away.
#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/alternative.hpp"
#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "base/hkt.hpp"
#include "base/lazy.hpp"
#include "base/monad.hpp"
#include "base/prelude.hpp"

namespace binary {
using base::ByteString;
using base::Unit;
}  // namespace binary

namespace binary::internal {

struct Decoder;
using Resume = std::function<Decoder(std::optional<ByteString>)>;

namespace detail {
// The shared part of a SharedFn: counted by hand rather than held by std::shared_ptr, whose
// control block is a class of its own (five virtual functions) for every callable type.
struct SharedBody {
  SharedBody() = default;
  SharedBody(const SharedBody&) = delete;
  SharedBody& operator=(const SharedBody&) = delete;
  virtual ~SharedBody() = default;
  mutable std::atomic<long> refs{1};
  // Links bodies waiting to be deleted: freeing a chain allocates nothing.
  mutable const SharedBody* nextDead = nullptr;
};
// Deletes b, whose count has reached zero. Bodies that its destruction frees in turn are
// deleted by the outermost call's loop, so a long chain never deepens the stack.
FAMILY_EXPORT void releaseBody(const SharedBody* b) noexcept;
}  // namespace detail

// An immutable function that copies share. Every combinator captures its operands and its
// continuation by value; were each a std::function, every copy would copy the whole chain
// beneath it, and a chain of n steps (traverse over n elements) would cost n^2 to build and run.
template <class Sig>
class SharedFn;
template <class R, class... Args>
class SharedFn<R(Args...)> {
  struct Body : detail::SharedBody {
    virtual R call(Args... args) const = 0;
  };
  template <class F>
  struct Impl final : Body {
    explicit Impl(F g) : f(std::move(g)) {}
    R call(Args... args) const override { return f(std::forward<Args>(args)...); }
    F f;
  };

 public:
  SharedFn() = default;
  SharedFn(const SharedFn& o) noexcept : body_(o.body_) {
    if (body_) body_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedFn(SharedFn&& o) noexcept : body_(std::exchange(o.body_, nullptr)) {}
  SharedFn& operator=(const SharedFn& o) noexcept {
    SharedFn(o).swap(*this);
    return *this;
  }
  SharedFn& operator=(SharedFn&& o) noexcept {
    SharedFn(std::move(o)).swap(*this);
    return *this;
  }
  ~SharedFn() {
    if (body_ && body_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) detail::releaseBody(body_);
  }
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, SharedFn>) &&
      std::is_invocable_r_v<R, const std::decay_t<F>&, Args...> SharedFn(F&& f)
      : body_(new Impl<std::decay_t<F>>(std::forward<F>(f))) {}

  R operator()(Args... args) const {
    if (!body_) throw std::bad_function_call();
    return body_->call(std::forward<Args>(args)...);
  }
  explicit operator bool() const noexcept { return body_ != nullptr; }
  // The callable held, when it is an F.
  template <class F>
  const F* target() const noexcept {
    const auto* impl = dynamic_cast<const Impl<F>*>(body_);
    return impl ? &impl->f : nullptr;
  }
  void swap(SharedFn& o) noexcept { std::swap(body_, o.body_); }

 private:
  const Body* body_ = nullptr;
};

// Decoding failed; `input` is what the failing decoder had not consumed.
struct Fail {
  ByteString input;
  std::string message;
};
// More input is needed: a chunk, or nullopt for the end of input.
struct Partial {
  Resume resume;
};
// Decoding succeeded with the run's final value.
struct Done {
  ByteString input;
  std::any value;
};
// The decoder asks how many bytes have been consumed; `count` is the length it holds unconsumed.
struct BytesRead {
  std::int64_t count;
  std::function<Decoder(std::int64_t)> resume;
};
// Internal to the library's drivers (see the header comment); never returned to a caller.
struct Continue {
  std::function<Decoder()> resume;
};

struct Decoder {
  std::variant<Fail, Partial, Done, BytesRead, Continue> v;

  Decoder(Fail f) : v(std::in_place_type<Fail>, std::move(f)) {}
  Decoder(Partial p) : v(std::in_place_type<Partial>, std::move(p)) {}
  Decoder(Done d) : v(std::in_place_type<Done>, std::move(d)) {}
  Decoder(BytesRead b) : v(std::in_place_type<BytesRead>, std::move(b)) {}
  Decoder(Continue c) : v(std::in_place_type<Continue>, std::move(c)) {}

  bool isFail() const noexcept { return std::holds_alternative<Fail>(v); }
  bool isPartial() const noexcept { return std::holds_alternative<Partial>(v); }
  bool isDone() const noexcept { return std::holds_alternative<Done>(v); }
  const Fail& fail() const { return std::get<Fail>(v); }
  const Partial& partial() const { return std::get<Partial>(v); }
  const Done& done() const { return std::get<Done>(v); }
};

// "Fail: msg", "Partial _", "Done: <value>", "BytesRead"; the value through showValue.
FAMILY_EXPORT std::string showDecoder(const Decoder& d, const std::function<std::string(const std::any&)>& showValue);

template <class A>
using Success = SharedFn<Decoder(ByteString, A)>;

// A Done's value, moved out: the one place where the core gives an erased value its type back.
template <class A>
A takeValue(std::any& value) {
  return std::any_cast<A>(std::move(value));
}

namespace detail {
// Continuation calls since the driver last unwound the stack (per thread).
FAMILY_EXPORT int& callDepth() noexcept;
inline constexpr int kMaxDepth = 48;
// Calls `next` now, or returns it as a Continue when the stack has grown deep.
FAMILY_EXPORT Decoder tailCall(std::function<Decoder()> next);
// Loops over Continue until a result a caller may see.
FAMILY_EXPORT Decoder drive(Decoder d);

// True while a run whose Partials no caller can see is being resumed: each of its Partials is
// resumed at most once, so readers may grow gathered values in place and move them out.
FAMILY_EXPORT bool& oneShot() noexcept;
class OneShotScope {
 public:
  explicit OneShotScope(bool on) noexcept : saved_(oneShot()) { oneShot() = on; }
  ~OneShotScope() { oneShot() = saved_; }
  OneShotScope(const OneShotScope&) = delete;
  OneShotScope& operator=(const OneShotScope&) = delete;

 private:
  bool saved_;
};
}  // namespace detail

namespace detail {
// A value a continuation holds for later: moved out in a one-shot run, where each continuation
// runs at most once, and copied otherwise. Without it, traverse over n elements copies the
// growing vector at every step.
template <class A>
struct Held {
  mutable A value;
  A take() const { return oneShot() ? std::move(value) : value; }
};
}  // namespace detail

template <class A>
inline Decoder callK(const Success<A>& ks, ByteString i, A a) {
  if (++detail::callDepth() > detail::kMaxDepth) {
    return Continue{[ks, i = std::move(i), a = std::move(a)]() mutable { return ks(std::move(i), std::move(a)); }};
  }
  return ks(std::move(i), std::move(a));
}

}  // namespace binary::internal

namespace binary {

template <class A>
class Get {
 public:
  using value_type = A;
  using Fn = internal::SharedFn<internal::Decoder(ByteString, const internal::Success<A>&)>;

  Get() = default;
  template <class F>
  requires std::is_invocable_r_v < internal::Decoder, F&, ByteString, const internal::Success<A>
  & > &&(!std::is_same_v<std::decay_t<F>, Get>)explicit Get(F&& f) : runCont(std::forward<F>(f)) {}

  static Get pure(A x) {
    return Get([x = std::move(x)](ByteString i, const internal::Success<A>& ks) {
      return internal::callK(ks, std::move(i), x);
    });
  }

  template <class F>
  auto map(F f) const;
  template <class K>
  auto bind(K k) const;
  template <class B>
  Get<B> then(const Get<B>& next) const;

  internal::Decoder operator()(ByteString i, const internal::Success<A>& ks) const { return runCont(std::move(i), ks); }

  // The field of the one constructor.
  Fn runCont;
};

template <class G>
struct IsGet : std::false_type {};
template <class A>
struct IsGet<Get<A>> : std::true_type {};

namespace internal {
// Runs m, or returns it as a Continue when the stack has grown deep: a left-nested chain (a
// traversal builds one per element) enters each operand before any continuation runs.
// (One instance per value type, whatever the continuation: callers' lambdas become Success<A>.)
template <class A>
struct EnterLater {
  Get<A> m;
  ByteString i;
  Success<A> ks;
  Decoder operator()() { return m.runCont(std::move(i), ks); }
};
template <class A>
Decoder enter(const Get<A>& m, ByteString i, std::type_identity_t<Success<A>> ks) {
  if (++detail::callDepth() > detail::kMaxDepth) return Continue{EnterLater<A>{m, std::move(i), std::move(ks)}};
  return m.runCont(std::move(i), ks);
}
}  // namespace internal

// ---- sequencing ------------------------------------------------------------------------------
template <class F, class A>
auto fmap(F f, const Get<A>& m) -> Get<std::decay_t<std::invoke_result_t<F&, A>>> {
  using B = std::decay_t<std::invoke_result_t<F&, A>>;
  return Get<B>([f = std::move(f), m](ByteString i, const internal::Success<B>& ks) {
    return internal::enter(
        m, std::move(i), [f, ks](ByteString r, A a) { return internal::callK<B>(ks, std::move(r), f(std::move(a))); });
  });
}
template <class B, class A>
Get<B> replaceWith(B x, const Get<A>& m) {
  return fmap([x = std::move(x)](const A&) { return x; }, m);
}
template <class K, class A>
auto bind(const Get<A>& m, K k) -> std::invoke_result_t<K&, A> {
  using GB = std::invoke_result_t<K&, A>;
  using B = typename GB::value_type;
  return GB([m, k = std::move(k)](ByteString i, const internal::Success<B>& ks) {
    return internal::enter(m, std::move(i),
                           [k, ks](ByteString r, A a) { return k(std::move(a)).runCont(std::move(r), ks); });
  });
}
template <class A, class B>
Get<B> apRight(const Get<A>& ma, const Get<B>& mb) {
  return Get<B>([ma, mb](ByteString i, const internal::Success<B>& ks) {
    return internal::enter(ma, std::move(i), [mb, ks](ByteString r, const A&) { return mb.runCont(std::move(r), ks); });
  });
}
template <class A, class B>
Get<B> then(const Get<A>& ma, const Get<B>& mb) {
  return apRight(ma, mb);
}
template <class A, class B>
Get<A> apLeft(const Get<A>& ma, const Get<B>& mb) {
  return Get<A>([ma, mb](ByteString i, const internal::Success<A>& ks) {
    return internal::enter(ma, std::move(i), [mb, ks](ByteString r, A a) {
      return mb.runCont(std::move(r), [ks, a = internal::detail::Held<A>{std::move(a)}](ByteString r2, const B&) {
        return internal::callK<A>(ks, std::move(r2), a.take());
      });
    });
  });
}
template <class F, class A, class B>
auto liftA2(F f, const Get<A>& ma, const Get<B>& mb) -> Get<std::decay_t<std::invoke_result_t<F&, A, B>>> {
  using C = std::decay_t<std::invoke_result_t<F&, A, B>>;
  return Get<C>([f = std::move(f), ma, mb](ByteString i, const internal::Success<C>& ks) {
    return internal::enter(ma, std::move(i), [f, mb, ks](ByteString r, A a) {
      return mb.runCont(std::move(r), [f, ks, a = internal::detail::Held<A>{std::move(a)}](ByteString r2, B b) {
        return internal::callK<C>(ks, std::move(r2), f(a.take(), std::move(b)));
      });
    });
  });
}
template <class F, class A>
auto ap(const Get<F>& mf, const Get<A>& mx) {
  return liftA2([](const F& f, A a) { return f(std::move(a)); }, mf, mx);
}

// The decoder module's own names for fmap, ap and bind, kept for its users; the same functions.
template <class F, class A>
auto fmapG(F f, const Get<A>& m) {
  return fmap(std::move(f), m);
}
template <class F, class A>
auto apG(const Get<F>& mf, const Get<A>& mx) {
  return ap(mf, mx);
}
template <class K, class A>
auto bindG(const Get<A>& m, K k) {
  return bind(m, std::move(k));
}

template <class A>
template <class F>
auto Get<A>::map(F f) const {
  return fmap(std::move(f), *this);
}
template <class A>
template <class K>
auto Get<A>::bind(K k) const {
  return binary::bind(*this, std::move(k));
}
template <class A>
template <class B>
Get<B> Get<A>::then(const Get<B>& next) const {
  return apRight(*this, next);
}

template <class A>
Get<A> fail(std::string msg) {
  return Get<A>([msg = std::move(msg)](ByteString i, const internal::Success<A>&) {
    return internal::Decoder(internal::Fail{std::move(i), msg});
  });
}

/// The decoder's tag: `Get` as a type with a hole, for the kernel's interfaces.
struct GetF {
  template <class A>
  using apply = Get<A>;
};
}  // namespace binary

template <class A>
struct base::TagTraits<binary::Get<A>> {
  using tag = binary::GetF;
  using elem = A;
};

namespace base {

template <>
struct Functor<binary::GetF> : FunctorDefaults<binary::GetF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const binary::Get<A>& m) {
    return binary::fmap(std::forward<Fn>(f), m);
  }
  template <class B, class A>
  static binary::Get<B> replaceWith(const B& x, const binary::Get<A>& m) {
    return binary::replaceWith(x, m);
  }
};

template <>
struct Applicative<binary::GetF> : ApplicativeDefaults<binary::GetF> {
  template <class A>
  static binary::Get<std::decay_t<A>> pure(A&& x) {
    return binary::Get<std::decay_t<A>>::pure(std::forward<A>(x));
  }
  template <class F, class A>
  static auto ap(const binary::Get<F>& mf, const binary::Get<A>& mx) {
    return binary::ap(mf, mx);
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const binary::Get<A>& ma, const binary::Get<B>& mb) {
    return binary::liftA2(std::move(f), ma, mb);
  }
  template <class A, class B>
  static binary::Get<B> apRight(const binary::Get<A>& ma, const binary::Get<B>& mb) {
    return binary::apRight(ma, mb);
  }
  template <class A, class B>
  static binary::Get<A> apLeft(const binary::Get<A>& ma, const binary::Get<B>& mb) {
    return binary::apLeft(ma, mb);
  }
};

template <>
struct Monad<binary::GetF> : MonadDefaults<binary::GetF> {
  template <class A, class K>
  static auto bind(const binary::Get<A>& m, K k) {
    return binary::bind(m, std::move(k));
  }
  template <class A, class B>
  static binary::Get<B> then(const binary::Get<A>& ma, const binary::Get<B>& mb) {
    return binary::apRight(ma, mb);
  }
};

}  // namespace base

namespace binary::internal {

// ---- failing, the current chunk -------------------------------------------------------------
inline const std::string& notEnoughBytes() {
  static const std::string m = "not enough bytes";
  return m;
}
// Fail with the chunks joined and "not enough bytes", whatever the current chunk.
FAMILY_EXPORT Decoder failOnEOFDecoder(const std::vector<ByteString>& chunks);
template <class A>
Get<A> failOnEOF(std::vector<ByteString> chunks) {
  return Get<A>([chunks = std::move(chunks)](ByteString, const Success<A>&) { return failOnEOFDecoder(chunks); });
}
// The current chunk (consumes nothing) and its replacement.
FAMILY_EXPORT Get<ByteString> get();
FAMILY_EXPORT Get<Unit> put(ByteString s);

// ---- gathering input -------------------------------------------------------------------------
// A consume step's answer on one chunk.
template <class S>
using ConsumeAnswer = base::Either<S, std::pair<ByteString, ByteString>>;

namespace detail {
struct Gather;
using GatherStep = std::function<Gather(const ByteString&)>;
// Erased answer: need more (with the step for the next chunk), or enough (wanted, rest).
struct Gather {
  bool enough = false;
  GatherStep next;
  ByteString wanted, rest;
};
// Gathers chunks from `i` on until `step` says enough; then onEnough(gathered chunks in
// order with the wanted part last, rest). At the end of input onEof(gathered chunks).
FAMILY_EXPORT Decoder gatherChunks(ByteString i, GatherStep step,
                                   std::function<Decoder(std::vector<ByteString>, ByteString)> onEnough,
                                   std::function<Decoder(std::vector<ByteString>)> onEof);
// The slow path of readN: at least n bytes in one chunk, or Fail "not enough bytes".
FAMILY_EXPORT Decoder readNSlow(std::int64_t n, ByteString i, std::function<Decoder(ByteString joined)> k);
// Joins the chunks, leading empty ones dropped (one chunk is returned as it is).
FAMILY_EXPORT ByteString joinChunks(const std::vector<ByteString>& chunks);
}  // namespace detail

template <class S, class Consume, class OnSuccess, class OnFailure>
auto withInputChunks(S s0, Consume consume, OnSuccess onSuccess, OnFailure onFailure)
    -> Get<std::decay_t<std::invoke_result_t<OnSuccess&, std::vector<ByteString>>>> {
  using B = std::decay_t<std::invoke_result_t<OnSuccess&, std::vector<ByteString>>>;
  struct Stepper {
    static detail::GatherStep make(S s, Consume consume) {
      return [s = std::move(s), consume](const ByteString& c) -> detail::Gather {
        ConsumeAnswer<S> a = consume(s, c);
        if (a.isLeft()) return detail::Gather{false, make(a.left(), consume), {}, {}};
        auto [wanted, rest] = a.right();
        return detail::Gather{true, nullptr, std::move(wanted), std::move(rest)};
      };
    }
  };
  return Get<B>([s0, consume, onSuccess, onFailure](ByteString i, const Success<B>& ks) {
    return detail::gatherChunks(
        std::move(i), Stepper::make(s0, consume),
        [onSuccess, ks](std::vector<ByteString> chunks, ByteString rest) {
          return callK<B>(ks, std::move(rest), onSuccess(std::move(chunks)));
        },
        [onFailure, ks](std::vector<ByteString> chunks) {
          Get<B> g = onFailure(std::move(chunks));
          return g.runCont(ByteString(), ks);
        });
  });
}

// readN n f: f sees a chunk that starts with the n bytes (it may be longer).
template <class F>
auto readN(std::int64_t n, F f) -> Get<std::decay_t<std::invoke_result_t<F&, const ByteString&>>> {
  using R = std::decay_t<std::invoke_result_t<F&, const ByteString&>>;
  return Get<R>([n, f](ByteString i, const Success<R>& ks) -> Decoder {
    if (static_cast<std::int64_t>(i.size()) >= n) {
      R v = f(i);
      return callK<R>(ks, i.drop(static_cast<std::size_t>(n)), std::move(v));
    }
    return detail::readNSlow(n, std::move(i), [n, f, ks](ByteString joined) {
      R v = f(joined);
      return callK<R>(ks, joined.drop(static_cast<std::size_t>(n)), std::move(v));
    });
  });
}
// Makes the current chunk hold at least n bytes; consumes nothing.
FAMILY_EXPORT Get<Unit> ensureN(std::int64_t n);

// ---- starting a run --------------------------------------------------------------------------
template <class A>
struct DoneK {
  Decoder operator()(ByteString i, A a) const { return Decoder(Done{std::move(i), std::any(std::move(a))}); }
};
// The continuation that ends a run with Done; one per type, shared by every run.
template <class A>
const Success<A>& doneK() {
  static const Success<A> k{DoneK<A>{}};
  return k;
}
// The end-of-input latch and the driver around a started run.
FAMILY_EXPORT Decoder startRun(const std::function<Decoder(ByteString)>& start);
template <class A>
Decoder runGetIncremental(const Get<A>& g) {
  return startRun([g](ByteString i) { return g.runCont(std::move(i), doneK<A>()); });
}

namespace detail {
// Runs start(i) and hands finish the Done or Fail together with the restored input.
FAMILY_EXPORT Decoder runTracked(ByteString i, std::function<Decoder(ByteString)> start,
                                 std::function<Decoder(Decoder, ByteString)> finish);
// Runs start(i) and adds "\n" + name to a Fail; a Done goes to onDone.
FAMILY_EXPORT Decoder runLabelled(ByteString i, std::function<Decoder(ByteString)> start, std::string name,
                                  std::function<Decoder(Done&)> onDone);
// isolate n: start runs on the bytes handed over; onDone(value, outer rest).
FAMILY_EXPORT Decoder runIsolated(std::int64_t n, ByteString i, std::function<Decoder(ByteString)> start,
                                  std::function<Decoder(std::any&, ByteString)> onDone);
FAMILY_EXPORT Decoder requestInput(std::function<Decoder(std::optional<ByteString>)> k);
// Starting and resuming a one-shot run (no end-of-input latch: the driver keeps its own).
FAMILY_EXPORT Decoder startOneShot(const std::function<Decoder(ByteString)>& start);
FAMILY_EXPORT Decoder resumeOneShot(const Resume& k, std::optional<ByteString> c);
FAMILY_EXPORT Decoder answerOneShot(const std::function<Decoder(std::int64_t)>& k, std::int64_t consumed);
}  // namespace detail

FAMILY_EXPORT Get<std::int64_t> bytesRead();
FAMILY_EXPORT Get<std::int64_t> remaining();
FAMILY_EXPORT Get<bool> isEmpty();

}  // namespace binary::internal

namespace binary {

// ---- combinators (module Data.Binary.Get.Internal, exported by Data.Binary.Get too)
// -----------------------------------------------------------------------------

template <class A>
Get<A> lookAhead(const Get<A>& g) {
  return Get<A>([g](ByteString i, const internal::Success<A>& ks) {
    return internal::detail::runTracked(
        i, [g](ByteString c) { return g.runCont(std::move(c), internal::doneK<A>()); },
        [ks](internal::Decoder d, ByteString restored) -> internal::Decoder {
          auto* done = std::get_if<internal::Done>(&d.v);
          if (!done) return d;
          return internal::callK<A>(ks, std::move(restored), internal::takeValue<A>(done->value));
        });
  });
}

template <class L, class R>
Get<base::Either<L, R>> lookAheadE(const Get<base::Either<L, R>>& g) {
  using E = base::Either<L, R>;
  return Get<E>([g](ByteString i, const internal::Success<E>& ks) {
    return internal::detail::runTracked(
        i, [g](ByteString c) { return g.runCont(std::move(c), internal::doneK<E>()); },
        [ks](internal::Decoder d, ByteString restored) -> internal::Decoder {
          auto* done = std::get_if<internal::Done>(&d.v);
          if (!done) return d;
          E e = internal::takeValue<E>(done->value);
          if (e.isLeft()) return internal::callK<E>(ks, std::move(restored), std::move(e));
          return internal::callK<E>(ks, std::move(done->input), std::move(e));
        });
  });
}

template <class A>
Get<std::optional<A>> lookAheadM(const Get<std::optional<A>>& g) {
  using O = std::optional<A>;
  return Get<O>([g](ByteString i, const internal::Success<O>& ks) {
    return internal::detail::runTracked(
        i, [g](ByteString c) { return g.runCont(std::move(c), internal::doneK<O>()); },
        [ks](internal::Decoder d, ByteString restored) -> internal::Decoder {
          auto* done = std::get_if<internal::Done>(&d.v);
          if (!done) return d;
          O o = internal::takeValue<O>(done->value);
          if (!o) return internal::callK<O>(ks, std::move(restored), std::move(o));
          return internal::callK<O>(ks, std::move(done->input), std::move(o));
        });
  });
}

inline const std::string& alternativeEmptyMessage() {
  static const std::string m = "Data.Binary.Get(Alternative).empty";
  return m;
}
template <class A>
Get<A> empty() {
  return fail<A>(alternativeEmptyMessage());
}
template <class A>
Get<A> mzero() {
  return empty<A>();
}

template <class A>
Get<A> alt(const Get<A>& f, const Get<A>& g) {
  return Get<A>([f, g](ByteString i, const internal::Success<A>& ks) {
    return internal::detail::runTracked(
        i, [f](ByteString c) { return f.runCont(std::move(c), internal::doneK<A>()); },
        [g, ks](internal::Decoder d, ByteString restored) -> internal::Decoder {
          auto* done = std::get_if<internal::Done>(&d.v);
          if (!done) return g.runCont(std::move(restored), ks);
          return internal::callK<A>(ks, std::move(done->input), internal::takeValue<A>(done->value));
        });
  });
}
template <class A>
Get<A> mplus(const Get<A>& f, const Get<A>& g) {
  return alt(f, g);
}
template <class A>
Get<A> operator|(const Get<A>& f, const Get<A>& g) {
  return alt(f, g);
}

namespace detail {
// Values gathered by a repetition, shared by every run that resumes the same Partial.
template <class A>
struct Cons {
  A head;
  std::shared_ptr<const Cons> tail;
  Cons(A h, std::shared_ptr<const Cons> t) : head(std::move(h)), tail(std::move(t)) {}
  ~Cons() {
    // Long lists are freed without recursion.
    std::shared_ptr<const Cons> t = std::move(tail);
    while (t && t.use_count() == 1) {
      std::shared_ptr<const Cons> n = std::move(const_cast<Cons*>(t.get())->tail);
      t = std::move(n);
    }
  }
};
template <class A>
std::vector<A> consToVector(const std::shared_ptr<const Cons<A>>& c, std::vector<A> prefix = {}) {
  std::vector<A> rev;
  for (const Cons<A>* p = c.get(); p; p = p->tail.get()) rev.push_back(p->head);
  prefix.reserve(prefix.size() + rev.size());
  for (auto it = rev.rbegin(); it != rev.rend(); ++it) prefix.push_back(std::move(*it));
  return prefix;
}
template <class A>
internal::Decoder manyFrom(const Get<A>& p, std::shared_ptr<const Cons<A>> acc, ByteString i,
                           const internal::Success<std::vector<A>>& ks) {
  return internal::detail::runTracked(
      i, [p](ByteString c) { return p.runCont(std::move(c), internal::doneK<A>()); },
      [p, acc, ks](internal::Decoder d, ByteString restored) -> internal::Decoder {
        auto* done = std::get_if<internal::Done>(&d.v);
        if (!done) return internal::callK<std::vector<A>>(ks, std::move(restored), consToVector(acc));
        auto acc2 = std::make_shared<const Cons<A>>(internal::takeValue<A>(done->value), acc);
        ByteString rest = std::move(done->input);
        if (rest.size() == restored.size())
          return internal::callK<std::vector<A>>(ks, std::move(rest), consToVector(acc2));
        return internal::detail::tailCall([p, acc2, rest, ks] { return manyFrom(p, acc2, rest, ks); });
      });
}
}  // namespace detail

// Zero or more values of p; never fails. A p that succeeds without consuming would repeat
// forever, so the repetition stops there (that value is kept, once).
template <class A>
Get<std::vector<A>> many(const Get<A>& p) {
  return Get<std::vector<A>>([p](ByteString i, const internal::Success<std::vector<A>>& ks) {
    return detail::manyFrom<A>(p, nullptr, std::move(i), ks);
  });
}
template <class A>
Get<std::vector<A>> some(const Get<A>& p) {
  return bind(p, [p](A first) {
    return fmap(
        [first](std::vector<A> rest) {
          rest.insert(rest.begin(), first);
          return rest;
        },
        many(p));
  });
}

}  // namespace binary

/// Choice with backtracking: the right decoder starts on the input the left one was given.
template <>
struct base::Alternative<binary::GetF> : base::AlternativeDefaults<binary::GetF> {
  template <class A>
  static binary::Get<A> empty() {
    return binary::empty<A>();
  }
  template <class A>
  static binary::Get<A> alt(const binary::Get<A>& f, const binary::Get<A>& g) {
    return binary::alt(f, g);
  }
  template <class A>
  static binary::Get<std::vector<A>> some(const binary::Get<A>& p) {
    return binary::some(p);
  }
  template <class A>
  static binary::Get<std::vector<A>> many(const binary::Get<A>& p) {
    return binary::many(p);
  }
};

namespace binary {

template <class A>
Get<A> label(std::string name, const Get<A>& d) {
  return Get<A>([name = std::move(name), d](ByteString i, const internal::Success<A>& ks) {
    return internal::detail::runLabelled(
        std::move(i), [d](ByteString c) { return d.runCont(std::move(c), internal::doneK<A>()); }, name,
        [ks](internal::Done& done) {
          return internal::callK<A>(ks, std::move(done.input), internal::takeValue<A>(done.value));
        });
  });
}

template <class A>
Get<A> isolate(std::int64_t n, const Get<A>& d) {
  return Get<A>([n, d](ByteString i, const internal::Success<A>& ks) {
    return internal::detail::runIsolated(
        n, std::move(i), [d](ByteString c) { return d.runCont(std::move(c), internal::doneK<A>()); },
        [ks](std::any& v, ByteString rest) {
          return internal::callK<A>(ks, std::move(rest), internal::takeValue<A>(v));
        });
  });
}

}  // namespace binary

namespace binary::internal {

using binary::alt;
using binary::ap;
using binary::apLeft;
using binary::apRight;
using binary::bind;
using binary::empty;
using binary::fail;
using binary::fmap;
using binary::Get;
using binary::isolate;
using binary::label;
using binary::liftA2;
using binary::lookAhead;
using binary::lookAheadE;
using binary::lookAheadM;
using binary::many;
using binary::mplus;
using binary::mzero;
using binary::replaceWith;
using binary::some;
using binary::then;

}  // namespace binary::internal
