#pragma once
// The parser type, its state and replies, the run functions and the primitive parsers, and the
// standard interfaces the parser type takes part in.
//
// A parser is an immutable value holding a shared node. Running a node reports one of four
// outcomes directly (consumed-ok, consumed-error, empty-ok, empty-error) through a frame that
// carries the state in place, so a successful token step touches no heap memory. The nodes and
// the frame are the engine under tessel/detail/; this header is the face over them.
//
// The underlying computation m is a type parameter only: its effects are ordinary C++ effects
// that run in place, in order, when the parser reaches them (see `lift`).
#include <concepts>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/alternative.hpp"
#include "base/applicative.hpp"
#include "base/export.hpp"
#include "base/functor.hpp"
#include "base/monad.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "base/utf8.hpp"
#include "tessel/detail/alt_repeat.hpp"
#include "tessel/detail/char_nodes.hpp"
#include "tessel/detail/choice.hpp"
#include "tessel/detail/effects.hpp"
#include "tessel/detail/fix.hpp"
#include "tessel/detail/fold.hpp"
#include "tessel/detail/frame.hpp"
#include "tessel/detail/fwd.hpp"
#include "tessel/detail/map.hpp"
#include "tessel/detail/node.hpp"
#include "tessel/detail/prims.hpp"
#include "tessel/detail/repeat.hpp"
#include "tessel/detail/run_io.hpp"
#include "tessel/detail/sequence.hpp"
#include "tessel/detail/stream.hpp"
#include "tessel/detail/tokens.hpp"
#include "tessel/error.hpp"
#include "tessel/pos.hpp"

namespace tessel {

// ---------------------------------------------------------------------------
// Streams: `Stream<S>` and `TokenOf<S>` are declared in tessel/detail/fwd.hpp, the instances
// for code-point strings and token lists in tessel/detail/stream.hpp, those for bytes and text
// (strict and chunked) in tessel/detail/byte_streams.hpp, which the front ends include.

/// `S` is a stream type: it has a `Stream` instance.
template <class S>
concept StreamType = requires {
  typename Stream<S>::Token;
};

/// The first token and the rest, or nothing at the end.
template <class S>
std::optional<std::pair<TokenOf<S>, S>> uncons(const S& s) {
  TokenOf<S> t{};
  if (!Stream<S>::peek(s, t)) return std::nullopt;
  S rest = s;
  Stream<S>::advance(rest);
  return std::pair<TokenOf<S>, S>{std::move(t), std::move(rest)};
}

// ---------------------------------------------------------------------------
// State, replies

/// The input not yet consumed, the position of its first token and the user state.
template <class S, class U>
struct State {
  S stateInput;
  SourcePos statePos;
  U stateUser;
};

/// The message-less error at the state's position.
template <class S, class U>
ParseError unknownError(const State<S, U>& st) {
  return ParseError(st.statePos);
}

/// Success: the value, the state after the parser and what else would have been accepted there.
template <class S, class U, class A>
struct Ok {
  A value;
  State<S, U> state;
  ParseError error;
};
/// Failure with its parse error.
struct Error {
  ParseError error;
};
/// `Ok` or `Error`.
template <class S, class U, class A>
using Reply = std::variant<Ok<S, U, A>, Error>;

/// Whether a parser consumed input, and its reply. The two constructors are the factories
/// `Consumed<T>::consumed` and `Consumed<T>::empty` (the first shares the type's name).
template <class T>
struct Consumed {
  bool isConsumed;
  T reply;
  static Consumed consumed(T r) { return {true, std::move(r)}; }
  static Consumed empty(T r) { return {false, std::move(r)}; }
};

/// The reply with its error replaced by `mergeError(e, its error)`.
template <class S, class U, class A>
Reply<S, U, A> mergeErrorReply(const ParseError& e, Reply<S, U, A> r) {
  if (auto* ok = std::get_if<0>(&r)) {
    ok->error = mergeError(e, ok->error);
    return r;
  }
  return Error{mergeError(e, std::get<1>(r).error)};
}

/// The failure with one SysUnExpect message `msg` at `pos`.
template <class S, class U, class A>
Reply<S, U, A> sysUnExpectError(std::u32string msg, SourcePos pos) {
  return Error{newErrorMessage(SysUnExpect(std::move(msg)), std::move(pos))};
}

// ---------------------------------------------------------------------------
// The parser type

/// A parser over stream `S` with user state `U` in computation `M`, giving an `A`.
template <class S, class U, class M, class A>
class TesselT {
 public:
  using stream_type = S;
  using user_type = U;
  using monad_type = M;
  using value_type = A;
  using NodeT = detail::Node<S, U, A>;

  explicit TesselT(std::shared_ptr<const NodeT> n) : node_(std::move(n)) {}
  const NodeT& node() const noexcept { return *node_; }
  const std::shared_ptr<const NodeT>& nodePtr() const noexcept { return node_; }

 private:
  std::shared_ptr<const NodeT> node_;
};

/// The parser type as a type constructor in its value: its instances of the kernel's Functor,
/// Applicative, Monad and Alternative are at the end of this header.
template <class S, class U, class M>
struct TesselTF {
  template <class A>
  using apply = TesselT<S, U, M, A>;
};

}  // namespace tessel

template <class S, class U, class M, class A>
struct base::TagTraits<tessel::TesselT<S, U, M, A>> {
  using tag = tessel::TesselTF<S, U, M>;
  using elem = A;
};

namespace tessel {

/// A parser over the identity computation.
template <class S, class U, class A>
using Tessel = TesselT<S, U, Identity, A>;
/// Parsers over code-point strings with no user state.
template <class A>
using Parser = Tessel<std::u32string_view, Unit, A>;
template <class A>
using ParserT = Parser<A>;
/// Parsers over a list of tokens with a user state (the older interface's parser type).
template <class Tok, class St, class A>
using GenParser = Tessel<std::span<const Tok>, St, A>;

template <class P>
struct IsTessel : std::false_type {};
template <class S, class U, class M, class A>
struct IsTessel<TesselT<S, U, M, A>> : std::true_type {};
/// `P` is a parser type.
template <class P>
concept TesselParser = IsTessel<std::remove_cvref_t<P>>::value;

// ---------------------------------------------------------------------------
// Running

/// Runs p from st to its explicit outcome.
template <class S, class U, class M, class A>
Consumed<Reply<S, U, A>> runTesselT(const TesselT<S, U, M, A>& p, State<S, U> st) {
  detail::ErrPool pool;
  detail::Frame<S, U> f(std::move(st), &pool);
  std::optional<A> out;
  const detail::Tag t = p.node().run(f, out);
  const bool c = detail::isConsumed(t);
  if (detail::isOk(t))
    return {c, Reply<S, U, A>(std::in_place_index<0>, Ok<S, U, A>{std::move(*out), std::move(f.st), f.built()})};
  return {c, Reply<S, U, A>(std::in_place_index<1>, Error{f.built()})};
}

/// The parser that runs k from the current state.
template <class S, class U, class M = Identity, class A, class K>
requires std::invocable < K&, const State<S, U>
& > TesselT<S, U, M, A> mkPT(K k) { return detail::replyParser<S, U, M, A, Consumed<Reply<S, U, A>>>(std::move(k)); }

/// The parser's function of a state and four continuations, which all return R.
template <class S, class U, class M, class A, class COk, class CErr, class EOk, class EErr>
auto unParser(const TesselT<S, U, M, A>& p, State<S, U> st, COk cok, CErr cerr, EOk eok, EErr eerr) {
  Consumed<Reply<S, U, A>> c = runTesselT(p, std::move(st));
  if (auto* ok = std::get_if<0>(&c.reply)) {
    if (c.isConsumed) return cok(std::move(ok->value), std::move(ok->state), std::move(ok->error));
    return eok(std::move(ok->value), std::move(ok->state), std::move(ok->error));
  }
  if (c.isConsumed) return cerr(std::move(std::get<1>(c.reply).error));
  return eerr(std::move(std::get<1>(c.reply).error));
}

/// A source name given as code points or as UTF-8.
struct SourceNameArg {
  SourceName value;
  SourceNameArg(SourceName s) : value(std::move(s)) {}
  SourceNameArg(const char32_t* s) : value(s) {}
  SourceNameArg(std::string_view utf8) : value(base::fromUtf8(utf8)) {}
  SourceNameArg(const char* utf8) : value(base::fromUtf8(utf8)) {}
  SourceNameArg(const std::string& utf8) : value(base::fromUtf8(utf8)) {}
};

/// Runs p on input from the start of source `name` with user state u: the value or the error.
template <class S, class U, class M, class A>
Either<ParseError, A> runPT(const TesselT<S, U, M, A>& p, U u, SourceNameArg name, std::type_identity_t<S> input) {
  // As runTesselT, without building the error a success carries, which is dropped here.
  detail::ErrPool pool;
  detail::Frame<S, U> f(State<S, U>{std::move(input), initialPos(std::move(name.value)), std::move(u)}, &pool);
  std::optional<A> out;
  if (detail::isOk(p.node().run(f, out))) return base::Right(std::move(*out));
  return base::Left(f.built());
}
/// `runPT`.
template <class S, class U, class M, class A>
Either<ParseError, A> runParserT(const TesselT<S, U, M, A>& p, U u, SourceNameArg name, std::type_identity_t<S> input) {
  return runPT(p, std::move(u), std::move(name), std::move(input));
}
/// `runPT` over the identity computation.
template <class S, class U, class A>
Either<ParseError, A> runP(const Tessel<S, U, A>& p, U u, SourceNameArg name, std::type_identity_t<S> input) {
  return runPT(p, std::move(u), std::move(name), std::move(input));
}
/// `runP`.
template <class S, class U, class A>
Either<ParseError, A> runParser(const Tessel<S, U, A>& p, U u, SourceNameArg name, std::type_identity_t<S> input) {
  return runPT(p, std::move(u), std::move(name), std::move(input));
}
/// `runP` with the unit user state.
template <class S, class A>
Either<ParseError, A> parse(const Tessel<S, Unit, A>& p, SourceNameArg name, std::type_identity_t<S> input) {
  return runPT(p, unit, std::move(name), std::move(input));
}

/// Writes the result's text form, or "parse error at " and the error, and a line feed, to os
/// (standard output when not given).
template <class S, class A>
void parseTest(const Tessel<S, Unit, A>& p, std::type_identity_t<S> input, std::ostream& os) {
  auto r = parse(p, SourceName(), std::move(input));
  std::string out;
  if (r.isLeft()) {
    out = "parse error at ";
    showsPrec(0, r.left(), out);
  } else {
    detail::showValue(r.right(), out);
  }
  out.push_back('\n');
  detail::writeFlushed(os, out);
}
template <class S, class A>
void parseTest(const Tessel<S, Unit, A>& p, std::type_identity_t<S> input) {
  parseTest(p, std::move(input), detail::standardOutput());
}

// UTF-8 input for parsers over code points. The text is decoded once, before the run, each
// maximal ill-formed subpart becoming one U+FFFD, so positions count code points and the same
// compiled parsers serve both forms. The decoded input lives until the run ends: a result must
// not keep views into it (`getInput`). Text passes its bytes: `parse(p, name, text.utf8())`.

/// `runPT` over UTF-8 input.
template <class U, class M, class A>
Either<ParseError, A> runPT(const TesselT<std::u32string_view, U, M, A>& p, U u, SourceNameArg name,
                            std::string_view utf8) {
  const detail::Utf8Input input(utf8);
  return runPT(p, std::move(u), std::move(name), input.view());
}
/// `runParserT` over UTF-8 input.
template <class U, class M, class A>
Either<ParseError, A> runParserT(const TesselT<std::u32string_view, U, M, A>& p, U u, SourceNameArg name,
                                 std::string_view utf8) {
  return runPT(p, std::move(u), std::move(name), utf8);
}
/// `runP` over UTF-8 input.
template <class U, class A>
Either<ParseError, A> runP(const Tessel<std::u32string_view, U, A>& p, U u, SourceNameArg name, std::string_view utf8) {
  return runPT(p, std::move(u), std::move(name), utf8);
}
/// `runParser` over UTF-8 input.
template <class U, class A>
Either<ParseError, A> runParser(const Tessel<std::u32string_view, U, A>& p, U u, SourceNameArg name,
                                std::string_view utf8) {
  return runPT(p, std::move(u), std::move(name), utf8);
}
/// `parse` over UTF-8 input.
template <class A>
Either<ParseError, A> parse(const Parser<A>& p, SourceNameArg name, std::string_view utf8) {
  return runPT(p, unit, std::move(name), utf8);
}
/// `parseTest` over UTF-8 input.
template <class A>
void parseTest(const Parser<A>& p, std::string_view utf8, std::ostream& os) {
  const detail::Utf8Input input(utf8);
  parseTest(p, input.view(), os);
}
template <class A>
void parseTest(const Parser<A>& p, std::string_view utf8) {
  parseTest(p, utf8, detail::standardOutput());
}

// ---------------------------------------------------------------------------
// Primitive parsers

/// Succeeds with x without consuming input.
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A>
TesselT<S, U, M, std::decay_t<A>> parserReturn(A&& x) {
  return detail::returnParser<S, U, M>(std::forward<A>(x));
}

/// Fails without consuming input, with the message-less error.
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> parserZero() {
  return detail::zeroParser<S, U, M, A>();
}

/// Fails without consuming input, with one `Message` message msg.
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> parserFail(std::u32string msg) {
  return detail::failParser<S, U, M, A>(Message(MessageKind::Message, std::move(msg)));
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> parserFail(std::string_view utf8) {
  return parserFail<S, U, M, A>(base::fromUtf8(utf8));
}

/// p with fn applied to its value; consumption, states and errors unchanged.
template <class S, class U, class M, class A, class F>
auto tesselMap(F fn, const TesselT<S, U, M, A>& p) {
  return detail::mapParser(std::move(fn), p);
}

/// p, then the parser k gives for p's value, by the sequencing rules.
template <class S, class U, class M, class A, class K>
auto parserBind(const TesselT<S, U, M, A>& p, K k) {
  using Q = std::invoke_result_t<K&, A&&>;
  static_assert(IsTessel<Q>::value, "the continuation of bind must return a parser");
  return detail::bindParser<S, U, M, A, Q>(p, std::move(k));
}

/// m, else n when m failed without consuming input; the errors of empty failures merge.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> parserPlus(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  return detail::plusParser(m, n);
}

// ---------------------------------------------------------------------------
// The standard interfaces under their operator names (also reached through the kernel's
// instances below: `base::fmap`, `base::bind`, `base::traverse`, ...).

/// `<|>`
template <class S, class U, class M, class A>
TesselT<S, U, M, A> alt(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  return parserPlus(m, n);
}
/// `<|>`
template <class S, class U, class M, class A>
TesselT<S, U, M, A> operator|(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  return parserPlus(m, n);
}
/// `mplus`: `<|>`
template <class S, class U, class M, class A>
TesselT<S, U, M, A> mplus(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  return parserPlus(m, n);
}
/// `<$>`: `tesselMap`
template <class S, class U, class M, class A, class F>
auto fmap(F fn, const TesselT<S, U, M, A>& p) {
  return tesselMap(std::move(fn), p);
}
/// `<$`: p with every success value replaced by v.
template <class S, class U, class M, class A, class V>
TesselT<S, U, M, V> replaceWith(V v, const TesselT<S, U, M, A>& p) {
  return detail::replaceWithParser(std::move(v), p);
}
/// `>>=`: `parserBind`. Takes its parser by forwarding reference so that it is preferred over
/// std::bind found by argument-dependent lookup.
template <TesselParser P, class K>
auto bind(P&& p, K k) {
  return parserBind(static_cast<const std::remove_cvref_t<P>&>(p), std::move(k));
}

/// `*>`: p1 then p2, p2's value; one bind with a constant continuation.
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, B> apRight(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  return detail::thenParser(p1, p2);
}
/// `>>`: `*>`
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, B> then(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  return apRight(p1, p2);
}
/// `<*>`: pf then px, then a final return of pf's function applied to px's value.
template <class S, class U, class M, class F, class A>
auto ap(const TesselT<S, U, M, F>& pf, const TesselT<S, U, M, A>& px) {
  return detail::apParser(pf, px);
}
/// `liftA2`: p1 then p2, then a final return of fn of their values.
template <class S, class U, class M, class A, class B, class F>
auto liftA2(F fn, const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  return detail::liftA2Parser(std::move(fn), p1, p2);
}
/// `<*`: p1 then p2, p1's value; errors and consumption as for `<*>`.
template <class S, class U, class M, class A, class B>
TesselT<S, U, M, A> apLeft(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, B>& p2) {
  return detail::apLeftParser(p1, p2);
}

/// `pure`, `return`: `parserReturn`
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A>
auto pure(A&& x) {
  return parserReturn<S, U, M>(std::forward<A>(x));
}
/// `fail`: `parserFail`
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> fail(std::u32string msg) {
  return parserFail<S, U, M, A>(std::move(msg));
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> fail(std::string_view utf8) {
  return parserFail<S, U, M, A>(utf8);
}
/// `empty`: `parserZero`
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> empty() {
  return parserZero<S, U, M, A>();
}
/// `mzero`: `parserZero`
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> mzero() {
  return parserZero<S, U, M, A>();
}

/// Runs an effect of the underlying computation in place and succeeds with its result.
template <class S, class U, class M, class F>
auto lift(F act) {
  return detail::liftParser<S, U, M>(std::move(act));
}
/// `lift` of an input/output action.
template <class S, class U, class M, class F>
auto liftIO(F act) {
  return lift<S, U, M>(std::move(act));
}

// ---------------------------------------------------------------------------
// Labels, backtracking, look-ahead

/// The error with its Expect messages replaced by one per label (an empty text when ls is empty).
FAMILY_EXPORT ParseError setExpectErrors(const ParseError& e, const std::vector<std::u32string>& ls);

/// The Expect messages that setExpectErrors puts in front, in their order, built once.
FAMILY_EXPORT std::vector<Message> expectMessages(const std::vector<std::u32string>& ls);

/// p with the Expect messages of its empty outcomes replaced by the labels.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> labels(const TesselT<S, U, M, A>& p, std::vector<std::u32string> ls) {
  return detail::labelsParser(p, std::move(ls));
}
/// `<?>`: `labels` with one label.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> label(const TesselT<S, U, M, A>& p, std::u32string l) {
  std::vector<std::u32string> ls;
  ls.push_back(std::move(l));
  return labels(p, std::move(ls));
}
template <class S, class U, class M, class A>
TesselT<S, U, M, A> label(const TesselT<S, U, M, A>& p, std::string_view utf8) {
  return label(p, base::fromUtf8(utf8));
}

/// p, with a failure after consuming input turned into an empty failure at the start state.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> try_(const TesselT<S, U, M, A>& p) {
  return detail::tryParser(p);
}

/// p's value without consuming input; p's failures are its own.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> lookAhead(const TesselT<S, U, M, A>& p) {
  return detail::lookAheadParser(p);
}

/// Fails without consuming input, with one UnExpect message msg.
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> unexpected(std::u32string msg) {
  return detail::failParser<S, U, M, A>(Message(MessageKind::UnExpect, std::move(msg)));
}
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A = Unit>
TesselT<S, U, M, A> unexpected(std::string_view utf8) {
  return unexpected<S, U, M, A>(base::fromUtf8(utf8));
}

// ---------------------------------------------------------------------------
// Parser-state access; none of these consumes input.

/// The current position.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, SourcePos> getPosition() {
  return detail::stateOp<S, U, M, SourcePos>([](auto& f, auto& out) { out.emplace(f.st.statePos), f.setHere(); }, true);
}
/// The input not yet consumed.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, S> getInput() {
  return detail::stateOp<S, U, M, S>([](auto& f, auto& out) { out.emplace(f.st.stateInput), f.setHere(); }, true);
}
/// The user state.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, U> getState() {
  return detail::stateOp<S, U, M, U>([](auto& f, auto& out) { out.emplace(f.st.stateUser), f.setHere(); }, true);
}
/// The whole state.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, State<S, U>> getParserState() {
  return detail::stateOp<S, U, M, State<S, U>>([](auto& f, auto& out) { out.emplace(f.st), f.setHere(); }, true);
}
/// Moves the position to pos.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> setPosition(SourcePos pos) {
  return detail::setPositionParser<S, U, M>(std::move(pos));
}
/// Replaces the input not yet consumed.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> setInput(std::type_identity_t<S> input) {
  return detail::setInputParser<S, U, M>(std::move(input));
}
/// Replaces the user state.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> putState(std::type_identity_t<U> u) {
  return detail::putStateParser<S, U, M>(std::move(u));
}
/// `putState`.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> setState(std::type_identity_t<U> u) {
  return putState<S, U, M>(std::move(u));
}
/// Replaces the user state u by fn(u).
template <class S = std::u32string_view, class U = Unit, class M = Identity, class F>
TesselT<S, U, M, Unit> modifyState(F fn) {
  return detail::modifyStateParser<S, U, M>(std::move(fn));
}
/// `modifyState`.
template <class S = std::u32string_view, class U = Unit, class M = Identity, class F>
TesselT<S, U, M, Unit> updateState(F fn) {
  return modifyState<S, U, M>(std::move(fn));
}
/// Replaces the whole state; succeeds with the new state.
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, State<S, U>> setParserState(State<S, U> st) {
  return detail::setParserStateParser<S, U, M>(std::move(st));
}
/// Replaces the state st by fn(st); succeeds with the new state.
template <class S = std::u32string_view, class U = Unit, class M = Identity, class F>
TesselT<S, U, M, State<S, U>> updateParserState(F fn) {
  return detail::updateParserStateParser<S, U, M>(std::move(fn));
}

// ---------------------------------------------------------------------------
// Token primitives

/// One token that test accepts (test gives an optional result), moving the position by posFn
/// (pos, token, rest) and, when given, the user state by update (pos, token, rest, user);
/// printer shows a token that test refuses.
template <class S, class U, class M = Identity, class Printer, class PosFn, class Update, class Test>
auto tokenPrimEx(Printer printer, PosFn posFn, std::optional<Update> update, Test test) {
  return detail::tokenPrimParser<S, U, M>(std::move(printer), std::move(posFn), std::move(update), std::move(test));
}

/// `tokenPrimEx` without a change of the user state.
template <class S, class U, class M = Identity, class Printer, class PosFn, class Test>
auto tokenPrim(Printer printer, PosFn posFn, Test test) {
  return tokenPrimEx<S, U, M>(std::move(printer), std::move(posFn), std::optional<detail::NoUpdate>(), std::move(test));
}

/// One token that test accepts; tokPos gives a token's own position, and the state after a
/// token is at the next token's position.
template <class S, class U, class Printer, class TokPos, class Test>
auto token(Printer printer, TokPos tokPos, Test test) {
  using T = TokenOf<S>;
  return tokenPrim<S, U, Identity>(
      std::move(printer),
      [tokPos = std::move(tokPos)](const SourcePos&, const T& c, const S& rest) {
        T c2{};
        if (Stream<S>::peek(rest, c2)) return SourcePos(tokPos(c2));
        return SourcePos(tokPos(c));
      },
      std::move(test));
}

/// Matches the tokens of tts in order; a failure after the first token counts as consumed.
template <class S, class U, class M = Identity, class ShowList, class PosFn>
auto tokens(ShowList showList, PosFn posFn, List<TokenOf<S>> tts) {
  return detail::tokensImpl<S, U, M>(std::move(showList), std::move(posFn), std::move(tts), true);
}
/// As tokens, but every failure is an empty failure.
template <class S, class U, class M = Identity, class ShowList, class PosFn>
auto tokensPrime(ShowList showList, PosFn posFn, List<TokenOf<S>> tts) {
  return detail::tokensImpl<S, U, M>(std::move(showList), std::move(posFn), std::move(tts), false);
}

// ---------------------------------------------------------------------------
// Repetition. `many` and the combinators built on it require the repeated parser to consume
// whenever it succeeds.

/// The program error raised when a repeated parser succeeds without consuming input.
[[noreturn]] inline void manyErr() { detail::manyErrThrow(); }

/// p repeated while it succeeds; acc(new result, accumulated list) gives the new list.
template <class S, class U, class M, class A, class Acc>
TesselT<S, U, M, std::vector<A>> manyAccum(Acc acc, const TesselT<S, U, M, A>& p) {
  return detail::manyAccumParser(std::move(acc), p);
}

/// p zero or more times, its values in order.
template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> many(const TesselT<S, U, M, A>& p) {
  return detail::manyParser(p);
}

/// p zero or more times, its values dropped.
template <class S, class U, class M, class A>
TesselT<S, U, M, Unit> skipMany(const TesselT<S, U, M, A>& p) {
  return detail::skipManyParser(p);
}

/// p one or more times, its values in order.
template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> many1(const TesselT<S, U, M, A>& p) {
  return detail::many1Parser(p);
}

/// The alternative interface's repetition: no guard is required of it, but a parser that
/// succeeds without consuming stops it with the same program error instead of looping.
namespace alternative {

/// M = (fmap prepend v <*> M) <|> pure []: v zero or more times, the errors folded as `<*>` and
/// `<|>` fold them.
template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> many(const TesselT<S, U, M, A>& p) {
  return detail::manyParser(p);
}

/// v once, then as `many`.
template <class S, class U, class M, class A>
TesselT<S, U, M, List<A>> some(const TesselT<S, U, M, A>& p) {
  return detail::someParser(p);
}

}  // namespace alternative

// ---------------------------------------------------------------------------
// Grammars that refer to themselves

/// fix(f) is the parser p = f(p). The self-reference f receives is weak, so the definition owns
/// no cycle: the returned parser keeps the grammar alive, and running a piece of it after the
/// returned parser is gone raises a program error instead of touching freed memory (unless the
/// body is still held elsewhere). Each self-reference the input reaches nests a call on the
/// thread's stack; when input nests deeper than the stack holds (a fixed reserve kept free), the
/// parse raises base::ErrorCall "tessel.fix: input nested too deep for the stack (N levels of
/// recursion)" instead of overflowing it. A larger thread stack reaches deeper.
// The self-reference is first taken to leave the state alone on an empty success, which lets
// the sequences around it keep less; when the body then does not keep that promise, f is
// called once more with a self-reference that makes none.
namespace detail {
template <class S, class U, class M, class A>
using FixBody = std::function<TesselT<S, U, M, A>(TesselT<S, U, M, A>&)>;
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> fixOf(F& f) {
  auto built = fixBody<S, U, M, A>(f, true);
  if (!built.first.node().stable) built = fixBody<S, U, M, A>(f, false);
  auto& [body, cell] = built;
  return TesselT<S, U, M, A>(detail::ownNode(new FixNode<S, U, A>(body.nodePtr(), cell)));
}
// fix through a body of one type, so that the instances of common result types are compiled
// once, in the library.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> fixErased(const FixBody<S, U, M, A>& f) {
  return fixOf<S, U, M, A>(f);
}
}  // namespace detail
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> fix(F f) {
  if constexpr (std::is_copy_constructible_v<F>)
    return detail::fixErased<S, U, M, A>(detail::FixBody<S, U, M, A>(std::move(f)));
  else
    return detail::fixOf<S, U, M, A>(f);
}
/// `fix` of a parser over code-point strings.
template <class A, class F>
Parser<A> fix(F f) {
  return fix<std::u32string_view, Unit, Identity, A>(std::move(f));
}

// ---------------------------------------------------------------------------
// Semigroup and monoid of parsers, through the result type's own.

/// `<>`: both in order, their values combined by the result type's `<>`.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> sappend(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, A>& p2) {
  return liftA2([](A&& a, A&& b) { return base::sappend(a, b); }, p1, p2);
}
/// `mappend`: `<>`
template <class S, class U, class M, class A>
TesselT<S, U, M, A> mappend(const TesselT<S, U, M, A>& p1, const TesselT<S, U, M, A>& p2) {
  return sappend(p1, p2);
}

/// The first parser, then the rest in order, their values folded by the result type's sconcat.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> sconcat(const TesselT<S, U, M, A>& p, std::vector<TesselT<S, U, M, A>> ps) {
  return detail::sconcatParser(p, std::move(ps));
}

/// n copies of p combined by sconcat; a count below 1 is a program error raised when the parser
/// runs, as building a non-empty list from an empty one is.
template <class S, class U, class M, class A, std::integral N>
TesselT<S, U, M, A> stimes(N n, const TesselT<S, U, M, A>& p) {
  return detail::stimesParser(n, p);
}

/// Succeeds without consuming input with the result type's mempty.
template <class S = std::u32string_view, class U = Unit, class M = Identity, class A>
TesselT<S, U, M, A> mempty() {
  return parserReturn<S, U, M>(base::mempty<A>());
}

/// The parsers in order, their values folded by the result type's mconcat.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> mconcat(std::vector<TesselT<S, U, M, A>> ps) {
  return detail::mconcatParser(std::move(ps));
}

// ---------------------------------------------------------------------------
// The state, reader, error and continuation interfaces of the underlying computation.
//
// M is a tag whose effects are ordinary C++ effects, so what M offers is given by static
// members that act in place. The parser-level operations below are lifts of these, and the
// scoped ones run their sub-parser to a full outcome inside M's operation so that nothing after
// it is affected.

/// M carries a state: `state_type`, `get()`, `put(s)`.
template <class M>
concept UnderlyingState = requires(typename M::state_type s) {
  { M::get() } -> std::convertible_to<typename M::state_type>;
  M::put(std::move(s));
};
/// M carries an environment: `env_type`, `ask()`, `local(f, run)`, which calls run() under the
/// changed environment and restores it however run() ends.
template <class M>
concept UnderlyingReader = requires {
  { M::ask() } -> std::convertible_to<typename M::env_type>;
};
/// M raises errors: `error_type`, `throwError(e)` (does not return), `catchError(run, handler)`,
/// which gives run(), or handler(e) when run() raised e.
template <class M>
concept UnderlyingError = requires(typename M::error_type e) {
  M::throwError(std::move(e));
};

/// M's state.
template <class S, class U, class M>
requires UnderlyingState<M> TesselT<S, U, M, typename M::state_type> get() {
  return lift<S, U, M>([] { return typename M::state_type(M::get()); });
}
/// Replaces M's state.
template <class S, class U, class M>
requires UnderlyingState<M> TesselT<S, U, M, Unit> put(typename M::state_type s) {
  return detail::putParser<S, U, M>(std::move(s));
}
/// f gives (result, new state); the new state is stored before the parser succeeds.
template <class S, class U, class M, class F>
requires UnderlyingState<M>
auto state(F f) { return detail::stateParser<S, U, M>(std::move(f)); }
/// Replaces M's state s by f(s).
template <class S, class U, class M, class F>
requires UnderlyingState<M> TesselT<S, U, M, Unit> modify(F f) { return detail::modifyParser<S, U, M>(std::move(f)); }
/// f of M's state.
template <class S, class U, class M, class F>
requires UnderlyingState<M>
auto gets(F f) {
  return lift<S, U, M>([f = std::move(f)] { return f(typename M::state_type(M::get())); });
}

/// M's environment.
template <class S, class U, class M>
requires UnderlyingReader<M> TesselT<S, U, M, typename M::env_type> ask() {
  return lift<S, U, M>([] { return typename M::env_type(M::ask()); });
}
/// f of M's environment.
template <class S, class U, class M, class F>
requires UnderlyingReader<M>
auto reader(F f) {
  return lift<S, U, M>([f = std::move(f)] { return f(typename M::env_type(M::ask())); });
}
/// p runs under M's local change of the environment; what follows p sees it unchanged.
template <class S, class U, class M, class A, class F>
requires UnderlyingReader<M> TesselT<S, U, M, A> local(F f, const TesselT<S, U, M, A>& p) {
  return detail::localParser<Consumed<Reply<S, U, A>>>(std::move(f), p);
}

/// Raises e in M.
template <class S, class U, class M, class A = Unit>
requires UnderlyingError<M> TesselT<S, U, M, A> throwError(typename M::error_type e) {
  return detail::throwErrorParser<S, U, M, A>(std::move(e));
}
/// Errors of M raised while p runs abandon p and run h's parser from p's start state; p's parse
/// failures are outcomes, not errors of M, and errors after p's outcome are not handled.
template <class S, class U, class M, class A, class H>
requires UnderlyingError<M> TesselT<S, U, M, A> catchError(const TesselT<S, U, M, A>& p, H h) {
  return detail::catchErrorParser<Consumed<Reply<S, U, A>>>(p, std::move(h));
}

/// The escape function handed to callCC's body: esc(a) is a parser that ends the whole callCC
/// parser with a. It is an upward escape carried by unwinding, valid only while that callCC
/// parser runs.
template <class S, class U, class M, class A>
class EscapeFn {
 public:
  explicit EscapeFn(const void* id) : id_(id) {}
  template <class B = Unit>
  TesselT<S, U, M, B> operator()(A a) const {
    return detail::escapeParser<S, U, M, B, Consumed<Reply<S, U, B>>>(id_, std::move(a));
  }

 private:
  const void* id_;
};

/// f's parser, ended early by the escape function with an empty-input success at the state
/// reached, even when input was consumed before the escape.
template <class S, class U, class M, class A, class F>
TesselT<S, U, M, A> callCC(F f) {
  return detail::callCCParser<S, U, M, A, Consumed<Reply<S, U, A>>, Ok<S, U, A>, EscapeFn<S, U, M, A>>(std::move(f));
}

}  // namespace tessel

// ---------------------------------------------------------------------------
// The kernel's interfaces of the parser type: each slot is the parser's own operation above, so
// generic code (`base::fmap`, `base::traverse`, `base::sequence`, `base::asum`, ...) composes
// parsers with the same consumption and error rules.

namespace base {

template <class S, class U, class M>
struct Functor<tessel::TesselTF<S, U, M>> : FunctorDefaults<tessel::TesselTF<S, U, M>> {
  template <class A>
  using P = tessel::TesselT<S, U, M, A>;

  template <class Fn, class A>
  static P<std::decay_t<std::invoke_result_t<std::decay_t<Fn>&, A&&>>> fmap(Fn&& f, const P<A>& p) {
    return tessel::tesselMap(std::decay_t<Fn>(std::forward<Fn>(f)), p);
  }
  template <class B, class A>
  static P<B> replaceWith(const B& b, const P<A>& p) {
    return tessel::replaceWith(b, p);
  }
};

template <class S, class U, class M>
struct Applicative<tessel::TesselTF<S, U, M>> : ApplicativeDefaults<tessel::TesselTF<S, U, M>> {
  template <class A>
  using P = tessel::TesselT<S, U, M, A>;

  template <class A>
  static P<std::decay_t<A>> pure(A&& x) {
    return tessel::parserReturn<S, U, M>(std::forward<A>(x));
  }
  template <class F, class A>
  static P<std::decay_t<std::invoke_result_t<F&, A&&>>> ap(const P<F>& pf, const P<A>& px) {
    return tessel::ap(pf, px);
  }
  template <class Fn, class A, class B>
  static P<std::decay_t<std::invoke_result_t<Fn&, A&&, B&&>>> liftA2(Fn f, const P<A>& p1, const P<B>& p2) {
    return tessel::liftA2(std::move(f), p1, p2);
  }
  template <class A, class B>
  static P<B> apRight(const P<A>& p1, const P<B>& p2) {
    return tessel::apRight(p1, p2);
  }
  template <class A, class B>
  static P<A> apLeft(const P<A>& p1, const P<B>& p2) {
    return tessel::apLeft(p1, p2);
  }
};

template <class S, class U, class M>
struct Monad<tessel::TesselTF<S, U, M>> : MonadDefaults<tessel::TesselTF<S, U, M>> {
  template <class A>
  using P = tessel::TesselT<S, U, M, A>;

  template <class A, class K>
  static P<typename std::invoke_result_t<K&, A&&>::value_type> bind(const P<A>& m, K k) {
    return tessel::parserBind(m, std::move(k));
  }
  template <class A, class B>
  static P<B> then(const P<A>& m1, const P<B>& m2) {
    return tessel::then(m1, m2);
  }
  // return_: the default, pure.
};

/// `some` and `many` are the alternative interface's repetitions (tessel::alternative).
template <class S, class U, class M>
struct Alternative<tessel::TesselTF<S, U, M>> : AlternativeDefaults<tessel::TesselTF<S, U, M>> {
  template <class A>
  using P = tessel::TesselT<S, U, M, A>;

  template <class A>
  static P<A> empty() {
    return tessel::parserZero<S, U, M, A>();
  }
  template <class A>
  static P<A> alt(const P<A>& x, const P<A>& y) {
    return tessel::parserPlus(x, y);
  }
  template <class A>
  static P<tessel::List<A>> some(const P<A>& v) {
    return tessel::alternative::some(v);
  }
  template <class A>
  static P<tessel::List<A>> many(const P<A>& v) {
    return tessel::alternative::many(v);
  }
};

/// Parsers of a semigroup: both run in order, their values combined.
template <class S, class U, class M, class A>
requires IsSemigroup<A>
struct Semigroup<tessel::TesselT<S, U, M, A>> : SemigroupDefaults<tessel::TesselT<S, U, M, A>> {
  using P = tessel::TesselT<S, U, M, A>;

  static P sappend(const P& x, const P& y) { return tessel::sappend(x, y); }
  template <class Seq>
  static P sconcat(const Seq& ps) {
    auto it = std::begin(ps);
    if (it == std::end(ps)) detail::raiseErrorCall("sconcat: empty structure");
    const P first = *it;
    return tessel::sconcat(first, std::vector<P>(++it, std::end(ps)));
  }
  template <std::integral N>
  static P stimes(const N& n, const P& p) {
    return tessel::stimes(n, p);
  }
};

/// Parsers of a monoid: mempty succeeds without consuming input with the result type's.
template <class S, class U, class M, class A>
requires IsMonoid<A>
struct Monoid<tessel::TesselT<S, U, M, A>> : MonoidDefaults<tessel::TesselT<S, U, M, A>> {
  using P = tessel::TesselT<S, U, M, A>;

  static P mempty() { return tessel::mempty<S, U, M, A>(); }
  static P mappend(const P& x, const P& y) { return tessel::mappend(x, y); }
  template <class Seq>
  static P mconcat(const Seq& ps) {
    return tessel::mconcat(std::vector<P>(std::begin(ps), std::end(ps)));
  }
};

}  // namespace base
