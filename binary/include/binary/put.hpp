/*
 * Composes output as values: a combinator joins its operands' builders in order and, apart from
 * that, sets up a cell for the result, so taking bytes forces a result only where bind needs it to
 * choose the next encoder. The unit case carries a builder alone. The free functions in this
 * namespace hold the logic, and the specialisations in base forward to them, so generic code
 * reaching an encoder through its tag gets the same behaviour. The writers at the end wrap single
 * builders, and the run functions hand the finished builder to toLazyByteString.
 */
#pragma once
// The encoder: PutM<A> pairs a result (computed on demand) with a Builder. Put is PutM<Unit>.
// Combining encoders is O(1) and writes nothing; bytes appear only while the output of a run
// function is consumed.
#include <bit>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/hkt.hpp"
#include "base/lazy.hpp"
#include "base/monad.hpp"
#include "base/monoid.hpp"
#include "base/prelude.hpp"
#include "binary/builder.hpp"
#include "binary/float_cast.hpp"

namespace binary {

using base::Unit;

// The encoder's pair: the result, held unevaluated, and the builder written so far.
template <class A>
struct PairS {
  // Separate from the builder, so a caller who wants just the bytes can leave it unforced.
  base::Lazy<A> value;
  Builder builder;
};

template <class A>
class PutM {
 public:
  using value_type = A;
  explicit PutM(PairS<A> p) : pair_(std::move(p)) {}
  const PairS<A>& unPut() const noexcept { return pair_; }
  const Builder& builder() const noexcept { return pair_.builder; }
  const base::Lazy<A>& value() const noexcept { return pair_.value; }

  // The empty builder is the identity of append, which returns the other operand unchanged, so a
  // pure step in a chain adds no node to the output.
  static PutM pure(A x) { return PutM(PairS<A>{base::Lazy<A>::ready(std::move(x)), Builder()}); }

 private:
  PairS<A> pair_;
};

// The encoder of no result: only the builder is held (no cell for the unit value).
template <>
class PutM<Unit> {
 public:
  using value_type = Unit;
  PutM() noexcept = default;
  explicit PutM(Builder b) noexcept : builder_(std::move(b)) {}
  // Drops the value cell without forcing it. A function mapped over an encoder with a Unit result
  // is therefore never called, and anything it would throw or do does not happen.
  explicit PutM(PairS<Unit> p) noexcept : builder_(std::move(p.builder)) {}
  // Made afresh and returned by value, since no pair is stored here; the general template returns
  // a reference to its member instead.
  PairS<Unit> unPut() const { return PairS<Unit>{base::Lazy<Unit>::ready(Unit{}), builder_}; }
  const Builder& builder() const noexcept { return builder_; }
  base::Lazy<Unit> value() const { return base::Lazy<Unit>::ready(Unit{}); }

  static PutM pure(Unit = {}) noexcept { return PutM(); }

 private:
  Builder builder_;
};

using Put = PutM<Unit>;

// Matches the bare type only: a const or reference-qualified encoder type gives false, so strip
// qualifiers before asking.
template <class T>
struct IsPutM : std::false_type {};
template <class A>
struct IsPutM<PutM<A>> : std::true_type {};

// ---- run functions and accessors -------------------------------------------------------------------
template <class A>
const PairS<A>& unPut(const PutM<A>& m) {
  return m.unPut();
}
// Preferred over the template above for a Put. The template returns a reference, which here would
// refer to a temporary pair already destroyed.
inline PairS<Unit> unPut(const Put& m) { return m.unPut(); }
template <class A>
std::pair<base::Lazy<A>, LazyByteString> runPutM(const PutM<A>& m) {
  // The result comes back still unevaluated. Unless the builder is already one laid-out piece,
  // toLazyByteString makes the first chunk before it returns, so a continuation given to bind may
  // run, and throw, inside this call; later chunks are made as the list is walked.
  return {m.value(), toLazyByteString(m.builder())};
}
inline LazyByteString runPut(const Put& p) { return toLazyByteString(p.builder()); }
template <class A>
Builder execPut(const PutM<A>& m) {
  return m.builder();
}
inline Put putBuilder(Builder b) noexcept { return Put(std::move(b)); }
inline Put tell(Builder b) noexcept { return Put(std::move(b)); }
// Adds no bytes: the run ends the current chunk at this point. With nothing written since the last
// cut it does nothing, so two in a row give no empty chunk.
inline Put flush() { return Put(builder::flush()); }

// ---- functor, applicative, monad -----------------------------------------------------------------
template <class F, class A>
auto fmap(F f, const PutM<A>& m) -> PutM<std::decay_t<std::invoke_result_t<F&, const A&>>> {
  using B = std::decay_t<std::invoke_result_t<F&, const A&>>;
  // Captured by value below, because m is only a reference and may be gone when the result is
  // asked for.
  base::Lazy<A> v = m.value();
  return PutM<B>(PairS<B>{base::Lazy<B>([f = std::move(f), v] { return f(v.force()); }), m.builder()});
}
template <class B, class A>
PutM<B> replaceWith(B x, const PutM<A>& m) {
  return PutM<B>(PairS<B>{base::Lazy<B>::ready(std::move(x)), m.builder()});
}
template <class A, class B>
PutM<B> apRight(const PutM<A>& ma, const PutM<B>& mb) {
  // A Put has no result to carry, so no value cell is made. In both branches ma's own result is
  // dropped unforced, while its bytes stay in front.
  if constexpr (std::is_same_v<B, Unit>) {
    return Put(append(ma.builder(), mb.builder()));
  } else {
    return PutM<B>(PairS<B>{mb.value(), append(ma.builder(), mb.builder())});
  }
}
template <class A, class B>
PutM<B> then(const PutM<A>& ma, const PutM<B>& mb) {
  return apRight(ma, mb);
}
template <class A, class B>
PutM<A> apLeft(const PutM<A>& ma, const PutM<B>& mb) {
  // Only the result is taken from the left; mb's bytes are still written, after ma's.
  if constexpr (std::is_same_v<A, Unit>) {
    return Put(append(ma.builder(), mb.builder()));
  } else {
    return PutM<A>(PairS<A>{ma.value(), append(ma.builder(), mb.builder())});
  }
}
template <class F, class A, class B>
auto liftA2(F f, const PutM<A>& ma, const PutM<B>& mb)
    -> PutM<std::decay_t<std::invoke_result_t<F&, const A&, const B&>>> {
  using C = std::decay_t<std::invoke_result_t<F&, const A&, const B&>>;
  base::Lazy<A> a = ma.value();
  base::Lazy<B> b = mb.value();
  // C++ leaves open which argument is evaluated first, so neither cell may count on the other
  // having been forced. The order of the bytes is fixed by append and does not depend on this.
  return PutM<C>(PairS<C>{base::Lazy<C>([f = std::move(f), a, b] { return f(a.force(), b.force()); }),
                          append(ma.builder(), mb.builder())});
}
template <class F, class A>
auto ap(const PutM<F>& mf, const PutM<A>& mx) {
  // The function is taken by const reference, so its type needs a const call operator. The bytes
  // of mf come before those of mx.
  return liftA2([](const F& f, const A& a) { return f(a); }, mf, mx);
}
// m's bytes, then those of the encoder k chooses from m's value (chosen when the output
// reaches it, or when the value is asked for).
template <class K, class A>
auto bind(const PutM<A>& m, K k) -> std::invoke_result_t<K&, const A&> {
  using MB = std::invoke_result_t<K&, const A&>;
  using B = typename MB::value_type;
  base::Lazy<A> v = m.value();
  // The tail and the result both take the chosen encoder from this one cell instead of each
  // calling k. k must return an encoder by value, as a reference type has no value_type.
  base::Lazy<MB> next([k = std::move(k), v] { return k(v.force()); });
  // The run puts the builder made here in the place of the deferred one, so a loop whose last step
  // is a bind does not deepen the run's stack.
  Builder tail = builder::deferred([next] { return next.force().builder(); });
  if constexpr (std::is_same_v<B, Unit>) {
    return Put(append(m.builder(), tail));
  } else {
    // Asking for this result forces v and runs k even when no output has been consumed.
    return MB(PairS<B>{base::Lazy<B>([next] { return next.force().value().force(); }), append(m.builder(), tail)});
  }
}

// ---- semigroup and monoid on Put -------------------------------------------------------------------
inline Put mappend(const Put& p, const Put& q) { return Put(append(p.builder(), q.builder())); }
inline Put mempty() noexcept { return Put(); }
FAMILY_EXPORT Put mconcat(const std::vector<Put>& ps);
// A non-empty list: the first element and the rest.
FAMILY_EXPORT Put sconcat(const Put& first, const std::vector<Put>& rest);
FAMILY_EXPORT Put stimesPut(std::uint64_t n, const Put& p);
template <std::integral N>
Put stimes(N n, const Put& p) {
  // Tested before the cast, since -1 as std::uint64_t would be 18446744073709551615 copies. Zero
  // is refused too.
  if (n <= 0) base::error("stimes: positive multiplier expected");
  return stimesPut(static_cast<std::uint64_t>(n), p);
}

/// The encoder's tag: `PutM` as a type with a hole, for the kernel's interfaces.
struct PutMF {
  template <class A>
  using apply = PutM<A>;
};

}  // namespace binary

// Stands between the namespaces because a template of base cannot be specialised inside binary. It
// covers Put as well, which is PutM<Unit>.
template <class A>
struct base::TagTraits<binary::PutM<A>> {
  using tag = binary::PutMF;
  using elem = A;
};

namespace base {

template <>
struct Functor<binary::PutMF> : FunctorDefaults<binary::PutMF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const binary::PutM<A>& m) {
    // The qualification matters: a plain fmap would find this member and never reach the free
    // function. The same holds for the forwarders below.
    return binary::fmap(std::forward<Fn>(f), m);
  }
  template <class B, class A>
  static binary::PutM<B> replaceWith(const B& x, const binary::PutM<A>& m) {
    return binary::replaceWith(x, m);
  }
};

template <>
struct Applicative<binary::PutMF> : ApplicativeDefaults<binary::PutMF> {
  template <class A>
  static binary::PutM<std::decay_t<A>> pure(A&& x) {
    // Decayed because an lvalue argument deduces a reference: pure(i) for an int i has A = int&
    // and must give PutM<int>. A string literal becomes a pointer, so only the pointer is held.
    return binary::PutM<std::decay_t<A>>::pure(std::forward<A>(x));
  }
  template <class F, class A>
  static auto ap(const binary::PutM<F>& mf, const binary::PutM<A>& mx) {
    return binary::ap(mf, mx);
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const binary::PutM<A>& ma, const binary::PutM<B>& mb) {
    return binary::liftA2(std::move(f), ma, mb);
  }
  template <class A, class B>
  static binary::PutM<B> apRight(const binary::PutM<A>& ma, const binary::PutM<B>& mb) {
    return binary::apRight(ma, mb);
  }
  template <class A, class B>
  static binary::PutM<A> apLeft(const binary::PutM<A>& ma, const binary::PutM<B>& mb) {
    return binary::apLeft(ma, mb);
  }
};

template <>
struct Monad<binary::PutMF> : MonadDefaults<binary::PutMF> {
  template <class A, class K>
  static auto bind(const binary::PutM<A>& m, K k) {
    return binary::bind(m, std::move(k));
  }
  template <class A, class B>
  static binary::PutM<B> then(const binary::PutM<A>& ma, const binary::PutM<B>& mb) {
    // mb is known already and cannot depend on ma's result, so the builders are joined directly,
    // without the deferred step that bind adds.
    return binary::apRight(ma, mb);
  }
};

template <>
struct Semigroup<binary::Put> : SemigroupDefaults<binary::Put> {
  static binary::Put sappend(const binary::Put& p, const binary::Put& q) { return binary::mappend(p, q); }
  /// One combination of all of them, not a chain of appends.
  template <class Seq>
  static binary::Put sconcat(const Seq& xs) {
    std::vector<binary::Put> all(std::begin(xs), std::end(xs));
    // A semigroup has no neutral element to return for an empty sequence, so this raises.
    if (all.empty()) detail::raiseErrorCall("sconcat: empty structure");
    return binary::mconcat(all);
  }
  template <class N>
  static binary::Put stimes(const N& n, const binary::Put& p) {
    // The built-in integers go to the checked version, which counts in 64 bits; other number types
    // take the default.
    if constexpr (std::integral<N>) {
      return binary::stimes(n, p);
    } else {
      return SemigroupDefaults<binary::Put>::stimes(n, p);
    }
  }
};

template <>
struct Monoid<binary::Put> : MonoidDefaults<binary::Put> {
  static binary::Put mempty() noexcept { return binary::mempty(); }
  template <class Seq>
  static binary::Put mconcat(const Seq& xs) {
    // An empty sequence is passed on here, not refused as in sconcat.
    return binary::mconcat(std::vector<binary::Put>(std::begin(xs), std::end(xs)));
  }
};

}  // namespace base

namespace binary {

// ---- writers ---------------------------------------------------------------------------------------
inline Put putWord8(std::uint8_t w) noexcept { return Put(builder::singleton(w)); }
// The cast keeps the bit pattern: -1 is written as FF.
inline Put putInt8(std::int8_t w) noexcept { return Put(builder::singleton(static_cast<std::uint8_t>(w))); }
inline Put putWord16be(std::uint16_t w) noexcept { return Put(builder::putWord16be(w)); }
inline Put putWord16le(std::uint16_t w) noexcept { return Put(builder::putWord16le(w)); }
inline Put putWord16host(std::uint16_t w) noexcept { return Put(builder::putWord16host(w)); }
inline Put putInt16be(std::int16_t w) noexcept { return Put(builder::putInt16be(w)); }
inline Put putInt16le(std::int16_t w) noexcept { return Put(builder::putInt16le(w)); }
inline Put putInt16host(std::int16_t w) noexcept { return Put(builder::putInt16host(w)); }
inline Put putWord32be(std::uint32_t w) noexcept { return Put(builder::putWord32be(w)); }
inline Put putWord32le(std::uint32_t w) noexcept { return Put(builder::putWord32le(w)); }
inline Put putWord32host(std::uint32_t w) noexcept { return Put(builder::putWord32host(w)); }
inline Put putInt32be(std::int32_t w) noexcept { return Put(builder::putInt32be(w)); }
inline Put putInt32le(std::int32_t w) noexcept { return Put(builder::putInt32le(w)); }
inline Put putInt32host(std::int32_t w) noexcept { return Put(builder::putInt32host(w)); }
inline Put putWord64be(std::uint64_t w) noexcept { return Put(builder::putWord64be(w)); }
inline Put putWord64le(std::uint64_t w) noexcept { return Put(builder::putWord64le(w)); }
inline Put putWord64host(std::uint64_t w) noexcept { return Put(builder::putWord64host(w)); }
inline Put putInt64be(std::int64_t w) noexcept { return Put(builder::putInt64be(w)); }
inline Put putInt64le(std::int64_t w) noexcept { return Put(builder::putInt64le(w)); }
inline Put putInt64host(std::int64_t w) noexcept { return Put(builder::putInt64host(w)); }
inline Put putWordhost(std::uint64_t w) noexcept { return Put(builder::putWordhost(w)); }
inline Put putInthost(std::int64_t w) noexcept { return Put(builder::putInthost(w)); }
// The float is turned into a word first, so the byte order is settled by the integer writer alone.
inline Put putFloatbe(float f) noexcept { return putWord32be(floatToWord(f)); }
inline Put putFloatle(float f) noexcept { return putWord32le(floatToWord(f)); }
inline Put putFloathost(float f) noexcept { return putWord32host(floatToWord(f)); }
inline Put putDoublebe(double d) noexcept { return putWord64be(doubleToWord(d)); }
inline Put putDoublele(double d) noexcept { return putWord64le(doubleToWord(d)); }
inline Put putDoublehost(double d) noexcept { return putWord64host(doubleToWord(d)); }
// Wraps the string in a node, which allocates, so this is not noexcept. An empty string adds
// nothing; in the run, one above the copy threshold goes out as a chunk of its own.
inline Put putByteString(const ByteString& s) { return Put(builder::fromByteString(s)); }
// The run takes the chunks one at a time as it reaches them, so a long string need not be in
// memory at once.
inline Put putLazyByteString(const LazyByteString& s) { return Put(builder::fromLazyByteString(s)); }
inline Put putShortByteString(const ShortByteString& s) { return Put(builder::fromShortByteString(s)); }
// A character whose form is under four bytes still asks for four bytes of room: with three left,
// the run starts a new buffer.
inline Put putCharUtf8(char32_t c) { return Put(builder::putCharUtf8(c)); }
// Writes the characters alone, with no count in front, so the reader must learn the length some
// other way. The text is copied into the builder, so s may go away before the run.
inline Put putStringUtf8(const std::u32string& s) { return Put(builder::putStringUtf8(s)); }

}  // namespace binary
