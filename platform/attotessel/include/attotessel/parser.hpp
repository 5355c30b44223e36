#pragma once
// Incremental parsers over byte strings and texts: a parser is run on the input received so far
// and asks for more (`Partial`) when it reaches the end of it; alternatives always backtrack.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "attotessel/detail/machine.hpp"
#include "base/bytestring.hpp"
#include "base/exception.hpp"
#include "base/lazy.hpp"
#include "base/prelude.hpp"
#include "base/text.hpp"

namespace attotessel {

/// What an input type offers the parsers: its bytes, how a matched slice is rebuilt, and the unit
/// that `satisfy` looks at (a byte, or a code point of a text).
template <class In>
struct InputTraits;

template <>
struct InputTraits<base::ByteString> {
  using Unit = base::Word8;
  static constexpr bool utf8 = false;
  static std::string_view bytes(const base::ByteString& s) noexcept { return s.view(); }
  static base::ByteString fromBytes(std::string_view b) { return base::ByteString(b); }
  static const std::shared_ptr<const void>& owner(const base::ByteString& s) noexcept { return s.owner(); }
  /// Bytes that owner keeps alive, shared.
  static base::ByteString fromShared(const std::shared_ptr<const void>& owner, std::string_view b) {
    return base::ByteString::fromOwned(owner, reinterpret_cast<const base::Word8*>(b.data()), b.size());
  }
};

template <>
struct InputTraits<base::Text> {
  using Unit = char32_t;
  static constexpr bool utf8 = true;
  static std::string_view bytes(const base::Text& s) noexcept { return s.utf8(); }
  static base::Text fromBytes(std::string_view b) { return base::Text(b); }
  static const std::shared_ptr<const void>& owner(const base::Text& s) noexcept { return s.owner(); }
  /// Valid UTF-8 that owner keeps alive, shared (copied where there is no owner: a short text
  /// held in itself).
  static base::Text fromShared(const std::shared_ptr<const void>& owner, std::string_view b) {
    if (!owner) return base::Text(b);
    std::size_t n = 0;
    for (char c : b) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return base::Text::unsafeFromUtf8(owner, b.data(), b.size(), n);
  }
};

template <class In>
concept Input = requires {
  InputTraits<In>::utf8;
};

/// Whether more input may still arrive.
enum class More { Complete, Incomplete };

/// A parser over input In producing a T. An immutable value: it may be run any number of times,
/// from several threads at once.
template <Input In, class T>
class Parser {
 public:
  using input_type = In;
  using value_type = T;

  /// Wraps an erased node whose values are T.
  static Parser fromNode(detail::NodeP n) { return Parser(std::move(n)); }
  /// The erased node, for engines built over parsers.
  const detail::NodeP& node() const noexcept { return node_; }

 private:
  explicit Parser(detail::NodeP n) : node_(std::move(n)) {}
  detail::NodeP node_;
};

/// A failed parse: the unconsumed input, the context labels (outermost first) and the message.
template <class In, class T>
struct Fail {
  In rest;
  std::vector<std::string> contexts;
  std::string message;
};

/// A successful parse: the unconsumed input and the value, computed when first forced.
template <class In, class T>
struct Done {
  In rest;
  base::Lazy<T> result;
};

template <class In, class T>
class Partial;

/// The outcome of running a parser on the input received so far.
template <class In, class T>
using IResult = std::variant<Fail<In, T>, Partial<In, T>, Done<In, T>>;

/// Called with the input received so far, the byte position, the flag, the context labels and the
/// message.
template <class In, class R>
using FailureK =
    std::function<IResult<In, R>(const In&, std::size_t, More, const std::vector<std::string>&, const std::string&)>;
/// Called with the input received so far, the byte position after the match, the flag and the value.
template <class In, class T, class R>
using SuccessK = std::function<IResult<In, R>(const In&, std::size_t, More, const base::Lazy<T>&)>;

namespace detail {

template <class T>
base::Lazy<T> lazyOf(Value v) {
  if (v.deferred()) return base::Lazy<T>([v = std::move(v)]() -> T { return get<T>(v); });
  return base::Lazy<T>::ready(get<T>(v));
}

template <class In, class T, class R>
struct Suspended {
  Machine m;
  FailureK<In, R> kf;
  SuccessK<In, T, R> ks;
};

template <class In, class T, class R>
IResult<In, R> finish(std::shared_ptr<Suspended<In, T, R>> s) {
  Machine& m = s->m;
  m.loop();
  const More more = m.more ? More::Incomplete : More::Complete;
  switch (m.mode) {
    case Mode::Ok:
      return s->ks(InputTraits<In>::fromShared(m.buf.owner(), m.buf), m.pos, more, lazyOf<T>(m.val));
    case Mode::Bad:
      return s->kf(InputTraits<In>::fromShared(m.buf.owner(), m.buf), m.pos, more,
                   std::vector<std::string>(m.contexts.rbegin(), m.contexts.rend()), m.message);
    default:
      return Partial<In, R>(std::make_shared<std::function<IResult<In, R>(std::string_view, bool)>>(
          [s = std::move(s)](std::string_view chunk, bool steal) mutable {
            auto t = steal && s.use_count() == 1 ? std::move(s) : std::make_shared<Suspended<In, T, R>>(*s);
            t->m.feed(chunk);
            return finish<In, T, R>(std::move(t));
          }));
  }
}

}  // namespace detail

/// A parse that has used all the input it was given and wants more: `feed` it the next chunk, or
/// an empty one to say the input has ended.
template <class In, class T>
class Partial {
 public:
  using Resume = std::function<IResult<In, T>(std::string_view, bool)>;
  explicit Partial(std::shared_ptr<Resume> r) : resume_(std::move(r)) {}
  /// Continues with the next chunk; the same Partial may be continued more than once.
  IResult<In, T> operator()(const In& chunk) const& { return (*resume_)(InputTraits<In>::bytes(chunk), false); }
  /// As above, reusing the suspended state when this is its last holder.
  IResult<In, T> operator()(const In& chunk) && {
    auto r = std::move(resume_);
    bool last = r.use_count() == 1;
    return (*r)(InputTraits<In>::bytes(chunk), last);
  }

 private:
  std::shared_ptr<Resume> resume_;
};

/// Runs p on input from byte position pos, then hands the outcome to kf or ks. A run that needs
/// input past the end while more may come returns a `Partial` that ends in the same continuations.
template <class In, class T, class R>
IResult<In, R> runParser(const Parser<In, T>& p, const In& input, std::size_t pos, More more, FailureK<In, R> kf,
                         SuccessK<In, T, R> ks) {
  if (pos > InputTraits<In>::bytes(input).size())
    base::error("attotessel.runParser: position past the end of the input");
  auto s = std::make_shared<detail::Suspended<In, T, R>>();
  // The input is kept, not copied: matched slices share its bytes.
  auto keep = std::make_shared<const In>(input);
  const std::string_view b = InputTraits<In>::bytes(*keep);
  s->m.buf.borrow(std::move(keep), b.data(), b.size());
  s->m.pos = pos;
  s->m.more = more == More::Incomplete;
  s->m.root = p.node();
  s->m.next = s->m.root.get();
  s->kf = std::move(kf);
  s->ks = std::move(ks);
  return detail::finish<In, T, R>(std::move(s));
}

/// Starts p on a first chunk of input; more may follow through `feed`.
template <class In, class T>
IResult<In, T> parse(const Parser<In, T>& p, const In& input) {
  auto rest = [](const In& in, std::size_t pos) {
    return InputTraits<In>::fromShared(InputTraits<In>::owner(in), InputTraits<In>::bytes(in).substr(pos));
  };
  return runParser<In, T, T>(
      p, input, 0, More::Incomplete,
      [rest](const In& in, std::size_t pos, More, const std::vector<std::string>& ctx, const std::string& msg) {
        return IResult<In, T>(Fail<In, T>{rest(in, pos), ctx, msg});
      },
      [rest](const In& in, std::size_t pos, More, const base::Lazy<T>& v) {
        return IResult<In, T>(Done<In, T>{rest(in, pos), v});
      });
}

/// Gives a result the next chunk of input (an empty chunk ends the input). A `Done` keeps the
/// chunk as unconsumed input; a `Fail` stays as it is.
template <class In, class T>
IResult<In, T> feed(IResult<In, T> r, const In& chunk) {
  if (auto* p = std::get_if<Partial<In, T>>(&r)) return std::move(*p)(chunk);
  if (auto* d = std::get_if<Done<In, T>>(&r)) {
    std::string b(InputTraits<In>::bytes(d->rest));
    b.append(InputTraits<In>::bytes(chunk));
    d->rest = InputTraits<In>::fromBytes(b);
  }
  return r;
}

/// Runs p on the whole input: the value (forced here), or the failure as "label > label: message".
template <class In, class T>
base::Either<std::string, T> parseOnly(const Parser<In, T>& p, const In& input) {
  IResult<In, T> r = parse(p, input);
  if (std::holds_alternative<Partial<In, T>>(r)) r = feed(std::move(r), In());
  if (auto* d = std::get_if<Done<In, T>>(&r)) return base::Right(d->result.force());
  const auto& f = std::get<Fail<In, T>>(r);
  std::string out;
  for (const auto& c : f.contexts) out += c + " > ";
  if (!out.empty()) out.replace(out.size() - 3, 3, ": ");
  return base::Left(out + f.message);
}

/// Succeeds with x, consuming nothing.
template <class In, class T>
Parser<In, std::decay_t<T>> pure(T&& x) {
  return Parser<In, std::decay_t<T>>::fromNode(
      std::make_shared<detail::PureNode>(detail::hold<std::decay_t<T>>(std::forward<T>(x))));
}

/// One unit (a byte, or a code point of a text) for which pred holds.
template <class In, class Pred>
Parser<In, typename InputTraits<In>::Unit> satisfy(Pred pred) {
  using U = typename InputTraits<In>::Unit;
  return Parser<In, U>::fromNode(std::make_shared<detail::SatisfyNode>(
      [pred = std::move(pred)](char32_t c) { return static_cast<bool>(pred(static_cast<U>(c))); },
      InputTraits<In>::utf8, [](char32_t c) { return detail::hold<U>(static_cast<U>(c)); }));
}

/// Exactly s.
template <class In>
Parser<In, In> string(const In& s) {
  return Parser<In, In>::fromNode(
      std::make_shared<detail::StringNode>(std::string(InputTraits<In>::bytes(s)), detail::hold<In>(s)));
}

/// The longest non-empty run of units for which pred holds. pred, a plain function of the unit,
/// is asked here once about every byte (every ASCII character, for a text); a run then reads its
/// answers from a table.
template <class In, class Pred>
Parser<In, In> takeWhile1(Pred pred) {
  using U = typename InputTraits<In>::Unit;
  return Parser<In, In>::fromNode(std::make_shared<detail::TakeWhile1Node>(
      [pred = std::move(pred)](char32_t c) { return static_cast<bool>(pred(static_cast<U>(c))); },
      InputTraits<In>::utf8,
      [](const std::shared_ptr<const void>& owner, std::string_view b) {
        return detail::hold<In>(InputTraits<In>::fromShared(owner, b));
      },
      true));
}

/// Succeeds only where the input has ended.
template <class In>
Parser<In, base::Unit> endOfInput() {
  return Parser<In, base::Unit>::fromNode(
      std::make_shared<detail::EndOfInputNode>([](char32_t) { return detail::hold<base::Unit>(); }));
}

/// p's value, without consuming what p matched.
template <class In, class T>
Parser<In, T> lookAhead(const Parser<In, T>& p) {
  return Parser<In, T>::fromNode(std::make_shared<detail::LookAheadNode>(p.node()));
}

/// p, or else q from where p started, however much p consumed.
template <class In, class T>
Parser<In, T> alt(const Parser<In, T>& p, const Parser<In, T>& q) {
  return Parser<In, T>::fromNode(std::make_shared<detail::ChoiceNode>(std::vector<detail::NodeP>{p.node(), q.node()}));
}
template <class In, class T>
Parser<In, T> operator|(const Parser<In, T>& p, const Parser<In, T>& q) {
  return alt(p, q);
}

/// The first of ps that succeeds, each tried from the start; an empty list fails at once.
template <class In, class T>
Parser<In, T> choice(const std::vector<Parser<In, T>>& ps) {
  std::vector<detail::NodeP> ns;
  ns.reserve(ps.size());
  for (const auto& p : ps) ns.push_back(p.node());
  return Parser<In, T>::fromNode(std::make_shared<detail::ChoiceNode>(std::move(ns)));
}

/// p's value passed through f.
template <class Fn, class In, class T>
auto fmap(Fn f, const Parser<In, T>& p) {
  using U = std::decay_t<std::invoke_result_t<Fn&, const T&>>;
  if constexpr (std::is_same_v<T, In>) {
    // Over a run of units, f takes the matched bytes directly: no value in between.
    if (auto* t = dynamic_cast<const detail::TakeWhile1Node*>(p.node().get()); t && t->raw)
      return Parser<In, U>::fromNode(std::make_shared<detail::TakeWhile1Node>(
          *t, [f = std::move(f)](const std::shared_ptr<const void>& owner, std::string_view b) {
            return detail::hold<U>(f(InputTraits<In>::fromShared(owner, b)));
          }));
  }
  return Parser<In, U>::fromNode(std::make_shared<detail::MapNode>(
      p.node(), [f = std::move(f)](const detail::Value& v) { return detail::hold<U>(f(detail::get<T>(v))); }));
}

/// p, then x as the value.
template <class U, class In, class T>
Parser<In, std::decay_t<U>> replaceWith(U&& x, const Parser<In, T>& p) {
  auto v = detail::hold<std::decay_t<U>>(std::forward<U>(x));
  // A literal yields x itself.
  if (auto* s = dynamic_cast<const detail::StringNode*>(p.node().get()))
    return Parser<In, std::decay_t<U>>::fromNode(std::make_shared<detail::StringNode>(s->s, std::move(v)));
  return Parser<In, std::decay_t<U>>::fromNode(
      std::make_shared<detail::MapNode>(p.node(), [v = std::move(v)](const detail::Value&) { return v; }));
}

/// p, then the parser k makes of p's value.
template <class In, class T, class K>
auto bind(const Parser<In, T>& p, K k) {
  using P = std::decay_t<std::invoke_result_t<K&, const T&>>;
  return P::fromNode(std::make_shared<detail::BindNode>(
      p.node(), [k = std::move(k)](const detail::Value& v) { return k(detail::get<T>(v)).node(); }));
}

/// p then q, keeping q's value.
template <class In, class T, class U>
Parser<In, U> apRight(const Parser<In, T>& p, const Parser<In, U>& q) {
  return Parser<In, U>::fromNode(std::make_shared<detail::SeqNode>(p.node(), q.node(), detail::SeqNode::Right));
}

/// p then q, keeping p's value.
template <class In, class T, class U>
Parser<In, T> apLeft(const Parser<In, T>& p, const Parser<In, U>& q) {
  return Parser<In, T>::fromNode(std::make_shared<detail::SeqNode>(p.node(), q.node(), detail::SeqNode::Left));
}

/// p, with name in front of the context labels of its failures.
template <class In, class T>
Parser<In, T> label(const Parser<In, T>& p, std::string name) {
  return Parser<In, T>::fromNode(std::make_shared<detail::LabelNode>(p.node(), std::move(name)));
}

}  // namespace attotessel
