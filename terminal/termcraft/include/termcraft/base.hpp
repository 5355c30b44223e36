#pragma once
// Terminal descriptions from the terminfo database, the capability lookups built on them, and
// output sequences of text and capability strings written in one run.
//
// Example:
//   #include "termcraft/cursor.hpp"
//   termcraft::Terminal t = termcraft::setupTermFromEnv();
//   auto cup = termcraft::getCapability(t, termcraft::cursorAddress<termcraft::TermOutput>());
//   if (cup) termcraft::runTermOutput(t, (*cup)(termcraft::Point{3, 7}));
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/alternative.hpp"
#include "base/applicative.hpp"
#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/monad.hpp"
#include "base/monoid.hpp"
#include "base/prelude.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "base/utf8.hpp"
#include "termcraft/detail/core.hpp"

namespace termcraft {

/// Capability strings and names: character strings, converted in the locale encoding at C.
/// Every operation taking one takes UTF-8 (std::string_view, std::string, a literal) as well,
/// decoded as base::fromUtf8 does, and then gives its text back in UTF-8.
///
/// A capability's bytes are the terminal's, and as TermOutput they reach the handle unchanged,
/// whatever they are. Where one is handed back as text (tiGetStr, tParm's expansions, a
/// capability taken as TermString or std::string), a byte that is no part of a character in the
/// locale encoding reads as the code point of its value, U+0080 to U+00FF, as an 8-bit terminal
/// takes it: 0x9B, the 8-bit control sequence introducer, as U+009B. Text handed to tParm or made
/// into a TOCmd is encoded in the locale encoding (U+009B as C2 9B in UTF-8): to send a terminal
/// its own bytes, take the capability as TermOutput rather than through text.
using TermString = std::u32string;

/// A loaded terminal description, shared; released after its last holder.
class Terminal {
 public:
  explicit Terminal(detail::TermP p) noexcept : p_(std::move(p)) {}
  const detail::TermP& handle() const noexcept { return p_; }

 private:
  detail::TermP p_;
};

/// setupTerm could not load a description; what() is "setupTerm: " and the message.
class FAMILY_EXPORT SetupTermError : public base::Exception {
 public:
  explicit SetupTermError(std::string message) : base::Exception("setupTerm: " + message), msg_(std::move(message)) {}
  /// The message without the prefix.
  const std::string& setupTermMessage() const noexcept { return msg_; }

 private:
  std::string msg_;
};

/// Loads the description of that name; raises SetupTermError when it cannot. The terminal
/// current before the call is current after it.
FAMILY_EXPORT Terminal setupTerm(const TermString& name);
/// setupTerm of $TERM, or of "dumb" when TERM is unset or empty.
FAMILY_EXPORT Terminal setupTermFromEnv();
/// setupTerm of a UTF-8 name.
inline Terminal setupTerm(std::string_view name) { return setupTerm(base::fromUtf8(name)); }

/// A lookup against a terminal yielding a value, or nothing when the terminal lacks the feature.
template <class T>
class Capability {
 public:
  using value_type = T;
  using Fn = std::function<std::optional<T>(const Terminal&)>;
  explicit Capability(Fn f) : f_(std::move(f)) {}
  /// Runs the lookup; the terminal must be current (getCapability makes it so).
  std::optional<T> run(const Terminal& t) const { return f_(t); }

 private:
  Fn f_;
};

/// Runs the capability with the terminal made current, then puts the previous one back.
template <class T>
std::optional<T> getCapability(const Terminal& t, const Capability<T>& c) {
  detail::CurrentTerminal current(t.handle());
  return c.run(t);
}

// Functor, Applicative, Monad, Alternative, MonadPlus: each runs its parts in order and stops
// at the first absent one, except the choices, which stop at the first present one.

/// `fmap`
template <class F, class A>
auto fmap(F f, const Capability<A>& c) {
  using B = std::decay_t<std::invoke_result_t<F&, const A&>>;
  return Capability<B>([f = std::move(f), c](const Terminal& t) -> std::optional<B> {
    auto a = c.run(t);
    if (!a) return std::nullopt;
    return f(*a);
  });
}
/// `<$`
template <class B, class A>
Capability<B> replaceWith(B b, const Capability<A>& c) {
  return Capability<B>([b = std::move(b), c](const Terminal& t) -> std::optional<B> {
    if (!c.run(t)) return std::nullopt;
    return b;
  });
}
/// `pure`: always present; reads nothing.
template <class A>
Capability<std::decay_t<A>> pure(A&& a) {
  return Capability<std::decay_t<A>>(
      [a = std::forward<A>(a)](const Terminal&) { return std::optional<std::decay_t<A>>(a); });
}
/// `return`
template <class A>
Capability<std::decay_t<A>> return_(A&& a) {
  return termcraft::pure(std::forward<A>(a));
}
/// `liftA2`
template <class F, class A, class B>
auto liftA2(F f, const Capability<A>& ca, const Capability<B>& cb) {
  using C = std::decay_t<std::invoke_result_t<F&, const A&, const B&>>;
  return Capability<C>([f = std::move(f), ca, cb](const Terminal& t) -> std::optional<C> {
    auto a = ca.run(t);
    if (!a) return std::nullopt;
    auto b = cb.run(t);
    if (!b) return std::nullopt;
    return f(*a, *b);
  });
}
/// `<*>`
template <class F, class A>
auto ap(const Capability<F>& cf, const Capability<A>& ca) {
  return termcraft::liftA2([](const F& f, const A& a) { return f(a); }, cf, ca);
}
/// `*>`
template <class A, class B>
Capability<B> apRight(const Capability<A>& ca, const Capability<B>& cb) {
  return Capability<B>([ca, cb](const Terminal& t) -> std::optional<B> {
    if (!ca.run(t)) return std::nullopt;
    return cb.run(t);
  });
}
/// `>>`
template <class A, class B>
Capability<B> then(const Capability<A>& ca, const Capability<B>& cb) {
  return apRight(ca, cb);
}
/// `<*`
template <class A, class B>
Capability<A> apLeft(const Capability<A>& ca, const Capability<B>& cb) {
  return Capability<A>([ca, cb](const Terminal& t) -> std::optional<A> {
    auto a = ca.run(t);
    if (!a || !cb.run(t)) return std::nullopt;
    return a;
  });
}
/// `>>=`: the continuation runs against the same terminal, only when the first part is present.
template <class A, class K>
auto bind(const Capability<A>& c, K k) {
  using CB = std::decay_t<std::invoke_result_t<K&, const A&>>;
  using B = typename CB::value_type;
  return Capability<B>([c, k = std::move(k)](const Terminal& t) -> std::optional<B> {
    auto a = c.run(t);
    if (!a) return std::nullopt;
    return k(*a).run(t);
  });
}
/// `empty`: always absent; reads nothing.
template <class A>
Capability<A> empty() {
  return Capability<A>([](const Terminal&) { return std::optional<A>(); });
}
/// `mzero`
template <class A>
Capability<A> mzero() {
  return termcraft::empty<A>();
}
/// `<|>`: the first one present.
template <class A>
Capability<A> alt(const Capability<A>& a, const Capability<A>& b) {
  return Capability<A>([a, b](const Terminal& t) {
    auto x = a.run(t);
    return x ? x : b.run(t);
  });
}
/// `mplus`
template <class A>
Capability<A> mplus(const Capability<A>& a, const Capability<A>& b) {
  return termcraft::alt(a, b);
}
/// `many`: runs until absent, collecting the values (never ends for a capability that stays
/// present).
template <class A>
Capability<std::vector<A>> many(const Capability<A>& c) {
  return Capability<std::vector<A>>([c](const Terminal& t) {
    std::vector<A> out;
    for (auto a = c.run(t); a; a = c.run(t)) out.push_back(std::move(*a));
    return std::optional<std::vector<A>>(std::move(out));
  });
}
/// `some`: as many, but absent when the first run is.
template <class A>
Capability<std::vector<A>> some(const Capability<A>& c) {
  return Capability<std::vector<A>>([m = many(c)](const Terminal& t) -> std::optional<std::vector<A>> {
    auto r = m.run(t);
    if (r->empty()) return std::nullopt;
    return r;
  });
}

/// The tag of Capability for the kernel interfaces.
struct CapabilityF {
  template <class A>
  using apply = Capability<A>;
};

// ---- primitive lookups -----------------------------------------------------------------------

/// A numeric capability; absent when the library answers with a negative number.
FAMILY_EXPORT Capability<int> tiGetNum(const TermString& name);
/// A flag; false when missing.
FAMILY_EXPORT Capability<bool> tiGetFlag(const TermString& name);
/// Present exactly when the flag is set.
FAMILY_EXPORT Capability<base::Unit> tiGuardFlag(const TermString& name);
/// The string of a string capability as text, markup untouched; absent when missing.
FAMILY_EXPORT Capability<TermString> tiGetStr(const TermString& name);

inline Capability<int> tiGetNum(std::string_view name) { return tiGetNum(base::fromUtf8(name)); }
inline Capability<bool> tiGetFlag(std::string_view name) { return tiGetFlag(base::fromUtf8(name)); }
inline Capability<base::Unit> tiGuardFlag(std::string_view name) { return tiGuardFlag(base::fromUtf8(name)); }
/// tiGetStr in UTF-8.
inline Capability<std::string> tiGetStr(std::string_view name) {
  return termcraft::fmap([](const TermString& raw) { return base::toUtf8(raw); }, tiGetStr(base::fromUtf8(name)));
}

// ---- output ----------------------------------------------------------------------------------

using detail::TermOutputType;
using detail::TOCmd;
using detail::TOStr;

/// An output sequence of text and capability strings; appending costs a time bounded whatever the
/// lengths, and the items are put in a row once, when the output is run.
class TermOutput {
 public:
  TermOutput() = default;
  explicit TermOutput(detail::OutValue v) noexcept : v_(std::move(v)) {}
  TermOutput(const TermOutput&) = default;
  TermOutput(TermOutput&&) noexcept = default;
  TermOutput& operator=(const TermOutput&) = default;
  TermOutput& operator=(TermOutput&& o) noexcept {
    // A sequence replacing a sequence, as in a loop of appends, without the variant's dispatch.
    auto* mine = std::get_if<detail::OutRef>(&v_);
    auto* theirs = std::get_if<detail::OutRef>(&o.v_);
    if (mine != nullptr && theirs != nullptr) {
      mine->node = std::move(theirs->node);
      mine->end = theirs->end;
    } else {
      v_ = std::move(o.v_);
    }
    return *this;
  }
  ~TermOutput() = default;
  /// One item.
  static TermOutput item(TermOutputType it) { return TermOutput(detail::outItem(std::move(it))); }
  const detail::OutValue& value() const noexcept { return v_; }
  /// The items in order.
  std::vector<TermOutputType> items() const { return detail::flatten(v_); }

 private:
  friend TermOutput termText(std::string_view s);
  detail::OutValue v_;
};

/// Plain text as output.
inline TermOutput termText(TermString s) { return TermOutput::item(TOStr{std::move(s)}); }
/// UTF-8 text as output.
inline TermOutput termText(std::string_view s) {
  TermOutput o;
  const std::size_t n = s.size();
  // Short ASCII, the common case, is kept as it comes: it decodes to itself. From a word on, it is
  // read and copied a word at a time, the last word overlapping the one before (no loop over a
  // tail of bytes).
  if (n <= detail::OutAscii::kMax) {
    detail::OutAscii& a = o.v_.emplace<detail::OutAscii>();
    std::uint64_t high = 0;
    if (n >= 8) {
      std::uint64_t w;
      for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&w, s.data() + i, 8);
        high |= w;
        std::memcpy(a.bytes + i, &w, 8);
      }
      std::memcpy(&w, s.data() + n - 8, 8);
      high |= w;
      std::memcpy(a.bytes + n - 8, &w, 8);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        high |= static_cast<unsigned char>(s[i]);
        a.bytes[i] = s[i];
      }
    }
    if ((high & 0x8080808080808080u) == 0) {
      a.size = static_cast<unsigned char>(n);
      return o;
    }
  }
  o = termText(base::fromUtf8(s));
  return o;
}

/// `<#>`: the monoid append of any monoid (left items before right ones on TermOutput).
template <class M>
M termAppend(const M& a, const M& b) {
  return base::mappend(a, b);
}

/// A dollar sign directly followed by a less-than sign anywhere: the string asks for padding.
inline bool strHasPadding(std::u32string_view s) noexcept { return detail::strHasPadding(s); }
inline bool strHasPadding(std::string_view s) noexcept { return s.find("$<") != std::string_view::npos; }

/// Expands a capability string with parameters (at most nine, zeros after the given ones).
using Expander = std::function<TermString(const std::vector<std::int64_t>&)>;
/// Always present: the expander of the text against the terminal of the lookup, expanding to text.
FAMILY_EXPORT Capability<Expander> tParm(const TermString& cap);

namespace detail {
/// tiGetStr and tParm at the raw text (see TOCmd), which gives the library's bytes back: for the
/// capabilities that hand a string to the library again or to the terminal.
FAMILY_EXPORT Capability<TermString> tiGetRawStr(const TermString& name);
FAMILY_EXPORT Capability<Expander> tParmRaw(const TermString& cap);
}  // namespace detail

/// A capability as a function of its parameters and the lines affected; no padding check.
FAMILY_EXPORT Capability<std::function<TermOutput(const std::vector<std::int64_t>&, std::int64_t)>> tiGetOutput(
    const TermString& name);
/// An expander giving UTF-8.
using Utf8Expander = std::function<std::string(const std::vector<std::int64_t>&)>;
/// tParm of a UTF-8 capability string, expanding to UTF-8.
inline Capability<Utf8Expander> tParm(std::string_view cap) {
  return termcraft::fmap(
      [](const Expander& e) -> Utf8Expander {
        return [e](const std::vector<std::int64_t>& ps) { return base::toUtf8(e(ps)); };
      },
      tParm(base::fromUtf8(cap)));
}
inline Capability<std::function<TermOutput(const std::vector<std::int64_t>&, std::int64_t)>> tiGetOutput(
    std::string_view name) {
  return tiGetOutput(base::fromUtf8(name));
}

/// Writes the items to `out` (padded capabilities through the library), each command as the
/// bytes it stands for and each text in UTF-8, then flushes. On a terminal whose padding the
/// library sleeps for (no pad character), each character the library emits is flushed at once, so
/// that it leaves before the delay; elsewhere the run's characters are written together.
inline void hRunTermOutput(std::ostream& out, const Terminal& t, const TermOutput& o) {
  detail::hRunTermOutput(out, t.handle(), o.value());
}
/// hRunTermOutput on standard output.
FAMILY_EXPORT void runTermOutput(const Terminal& t, const TermOutput& o);

/// The result types a capability string can become: `hasOkPadding` says whether the type takes
/// a string with padding; `outputCap` builds the result from the expander and the parameters
/// gathered so far, most recent first. tiGetOutput1 gives it the expander of its road: of text
/// for text, of the raw text for TermOutput, which keeps it as the library's bytes.
template <class F>
struct OutputCap;

namespace detail {
/// The expander of a capability taking its parameters one at a time, shared by the functions of
/// its steps rather than copied into each.
using SharedExpander = std::shared_ptr<const Expander>;
}  // namespace detail

template <>
struct OutputCap<TermString> {
  static bool hasOkPadding(const TermString& raw) { return !strHasPadding(raw); }
  static TermString outputCap(const Expander& e, std::vector<std::int64_t> ps) {
    std::reverse(ps.begin(), ps.end());
    return e(ps);
  }
  static TermString outputCap(const detail::SharedExpander& e, std::vector<std::int64_t> ps) {
    return outputCap(*e, std::move(ps));
  }
};
/// UTF-8 text: the text form, encoded.
template <>
struct OutputCap<std::string> {
  static bool hasOkPadding(const TermString& raw) { return OutputCap<TermString>::hasOkPadding(raw); }
  static std::string outputCap(const Expander& e, std::vector<std::int64_t> ps) {
    return base::toUtf8(OutputCap<TermString>::outputCap(e, std::move(ps)));
  }
  static std::string outputCap(const detail::SharedExpander& e, std::vector<std::int64_t> ps) {
    return outputCap(*e, std::move(ps));
  }
};
template <>
struct OutputCap<TermOutput> {
  static bool hasOkPadding(const TermString&) { return true; }
  static TermOutput outputCap(const Expander& e, std::vector<std::int64_t> ps) {
    std::reverse(ps.begin(), ps.end());
    return TermOutput::item(TOCmd{1, e(ps)});
  }
  static TermOutput outputCap(const detail::SharedExpander& e, std::vector<std::int64_t> ps) {
    return outputCap(*e, std::move(ps));
  }
};
/// A function taking one parameter at a time.
template <class F, class P>
struct OutputCap<std::function<F(P)>> {
  static bool hasOkPadding(const TermString& raw) { return OutputCap<F>::hasOkPadding(raw); }
  static std::function<F(P)> outputCap(const Expander& e, std::vector<std::int64_t> ps) {
    return outputCap(std::make_shared<const Expander>(e), std::move(ps));
  }
  static std::function<F(P)> outputCap(detail::SharedExpander e, std::vector<std::int64_t> ps) {
    return [e = std::move(e), ps = std::move(ps)](P p) {
      std::vector<std::int64_t> more;
      more.reserve(ps.size() + 1);
      more.push_back(static_cast<std::int64_t>(p));
      more.insert(more.end(), ps.begin(), ps.end());
      if constexpr (requires { OutputCap<F>::outputCap(e, std::move(more)); })
        return OutputCap<F>::outputCap(e, std::move(more));
      else
        return OutputCap<F>::outputCap(*e, std::move(more));
    };
  }
};

namespace detail {
/// Whether a result type ends in TermOutput, which keeps a capability's bytes, rather than in text.
template <class F>
inline constexpr bool keepsBytes = std::is_same_v<F, TermOutput>;
template <class F, class P>
inline constexpr bool keepsBytes<std::function<F(P)>> = keepsBytes<F>;
/// The expander of a capability's raw text for a result of type F.
template <class F>
Capability<Expander> expanderFor(const TermString& raw) {
  return keepsBytes<F> ? tParmRaw(raw) : tParm(raw);
}
}  // namespace detail

/// The output string types: text (code points or UTF-8) and TermOutput.
template <class S>
concept TermStr = base::IsMonoid<S> && requires(const TermString& raw, const Expander& e) {
  { OutputCap<S>::hasOkPadding(raw) } -> std::same_as<bool>;
  { OutputCap<S>::outputCap(e, std::vector<std::int64_t>{}) } -> std::same_as<S>;
};

/// A string capability at result type F: absent when missing or when F refuses its padding.
template <class F>
Capability<F> tiGetOutput1(const TermString& name) {
  return termcraft::bind(detail::tiGetRawStr(name), [](const TermString& raw) {
    if (!OutputCap<F>::hasOkPadding(raw)) return termcraft::empty<F>();
    return termcraft::fmap([](const Expander& e) { return OutputCap<F>::outputCap(e, {}); },
                           detail::expanderFor<F>(raw));
  });
}
template <class F>
Capability<F> tiGetOutput1(std::string_view name) {
  return tiGetOutput1<F>(base::fromUtf8(name));
}

}  // namespace termcraft

template <class A>
struct base::TagTraits<termcraft::Capability<A>> {
  using tag = termcraft::CapabilityF;
  using elem = A;
};
template <>
struct base::Functor<termcraft::CapabilityF> : base::FunctorDefaults<termcraft::CapabilityF> {
  template <class Fn, class A>
  static auto fmap(Fn&& f, const termcraft::Capability<A>& c) {
    return termcraft::fmap(std::forward<Fn>(f), c);
  }
};
template <>
struct base::Applicative<termcraft::CapabilityF> : base::ApplicativeDefaults<termcraft::CapabilityF> {
  template <class A>
  static auto pure(A&& a) {
    return termcraft::pure(std::forward<A>(a));
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const termcraft::Capability<A>& a, const termcraft::Capability<B>& b) {
    return termcraft::liftA2(std::move(f), a, b);
  }
};
template <>
struct base::Monad<termcraft::CapabilityF> : base::MonadDefaults<termcraft::CapabilityF> {
  template <class A, class K>
  static auto bind(const termcraft::Capability<A>& c, K k) {
    return termcraft::bind(c, std::move(k));
  }
};
template <>
struct base::Alternative<termcraft::CapabilityF> : base::AlternativeDefaults<termcraft::CapabilityF> {
  template <class A>
  static termcraft::Capability<A> empty() {
    return termcraft::empty<A>();
  }
  template <class FA>
  static FA alt(const FA& x, const FA& y) {
    return termcraft::alt(x, y);
  }
};

/// Left items, then right items; long items and sequences are shared, short items copied.
template <>
struct base::Semigroup<termcraft::TermOutput> : base::SemigroupDefaults<termcraft::TermOutput> {
  static termcraft::TermOutput sappend(const termcraft::TermOutput& a, const termcraft::TermOutput& b) {
    return termcraft::TermOutput(termcraft::detail::append(a.value(), b.value()));
  }
};
/// No items.
template <>
struct base::Monoid<termcraft::TermOutput> : base::MonoidDefaults<termcraft::TermOutput> {
  static termcraft::TermOutput mempty() { return {}; }
};

/// "setupTerm: " and the message, whatever the precedence.
template <>
struct base::Show<termcraft::SetupTermError> {
  static void showsPrec(int, const termcraft::SetupTermError& e, std::string& out) { out.append(e.what()); }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace termcraft {
using base::operator<<;
}
