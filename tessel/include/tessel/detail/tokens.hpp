#pragma once
// Token primitives: a fixed run of tokens matched in one node, its value made only when kept.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessel/detail/node.hpp"

namespace tessel::detail {

struct NoUpdate {
  template <class... X>
  Unit operator()(X&&...) const {
    return unit;
  }
};

// Whether a token list printer shows one character as the quoted display an unexpected
// character gets anyway, so a failure can name the character and leave the text for later.
template <class F>
inline constexpr bool showsQuotedChars = false;

// A token parser that can tell, before it runs, that it would fail here without consuming (an
// identifier at a reserved word): a choice then tries the alternatives after it first, and
// needs its failure only when none of them consumes.
template <class S, class U>
struct TokenProbe {
  virtual ~TokenProbe() = default;
  // True only when running the node here fails empty, with no effect; false says nothing.
  virtual bool failsEmptyHere(const Frame<S, U>& f) const = 0;
  // False when failsEmptyHere cannot hold with c (below 256) next, asked once, when a choice is built.
  virtual bool mayFailOn(char32_t) const { return true; }
};

// A constant over a token read without its value (replaceWith over a fixed text, or over a
// token whose text or number it drops): a choice reaches `tm` and the value without this node.
template <class S, class U, class B>
struct ConstMatchNode final : Node<S, U, B> {
  ConstMatchNode(B v, std::shared_ptr<const TokensMatch<S, U>> tm, bool stable, std::shared_ptr<const FirstInfo> first)
      : Node<S, U, B>(stable, std::move(first)), v(std::move(v)), tm(std::move(tm)) {}
  Tag run(Frame<S, U>& f, std::optional<B>& out) const override {
    const Tag t = tm->match(f);
    if (isOk(t)) out.emplace(v);
    return t;
  }
  B v;
  std::shared_ptr<const TokensMatch<S, U>> tm;
};

template <class S, class U, class ShowList, class PosFn>
struct TokensNode final : Node<S, U, List<TokenOf<S>>>, TokensMatch<S, U> {
  using T = TokenOf<S>;
  using L = List<T>;
  TokensNode(ShowList showList, PosFn posFn, L tts, bool consumeOnFail, Message expect,
             std::shared_ptr<const FirstInfo> info)
      : Node<S, U, L>(true, info),
        showList(std::move(showList)),
        posFn(std::move(posFn)),
        tts(std::move(tts)),
        consumeOnFail(consumeOnFail),
        expect(std::move(expect)),
        info(std::move(info)) {}

  Tag run(Frame<S, U>& f, std::optional<L>& out) const override {
    const Tag t = match(f);
    if (isOk(t)) out.emplace(tts);
    return t;
  }
  Tag match(Frame<S, U>& f) const override {
    if (tts.empty()) {
      f.setHere();
      return Tag::EOk;
    }
    S in = f.st.stateInput;
    bool first = true;
    for (const T& want : tts) {
      T c{};
      if (!Stream<S>::peek(in, c)) return failWith(f, !first, std::nullopt);
      if (!(want == c)) return failWith(f, !first, c);
      Stream<S>::advance(in);
      first = false;
    }
    f.st.stateInput = std::move(in);
    f.st.statePos = posFn(f.st.statePos, tts);
    f.setHere();
    return Tag::COk;
  }
  Tag failWith(Frame<S, U>& f, bool later, std::optional<T> x) const {
    if constexpr (showsQuotedChars<ShowList>) {
      if constexpr (std::is_same_v<T, char32_t>) {
        if (!later && info) {
          f.setPending(info->parts, !x, x ? *x : T{});
          return Tag::EErr;
        }
      }
      f.setErr(f.pool->leafChar(f.st.statePos, &expect, !x, x ? *x : T{}));
    } else {
      std::u32string un;
      if (x) {
        L one;
        one.push_back(*x);
        un = showList(one);
      }
      f.setErr(f.pool->leaf(f.st.statePos, expect, SysUnExpect(std::move(un))));
    }
    return later && consumeOnFail ? Tag::CErr : Tag::EErr;
  }

  ShowList showList;
  PosFn posFn;
  L tts;
  bool consumeOnFail;
  Message expect;
  std::shared_ptr<const FirstInfo> info;
};

template <class S, class U, class M, class ShowList, class PosFn>
TesselT<S, U, M, List<TokenOf<S>>> tokensImpl(ShowList showList, PosFn posFn, List<TokenOf<S>> tts,
                                              bool consumeOnFail) {
  using T = TokenOf<S>;
  Message expect = Expect(showList(tts));
  // A failure on the first token names it as a one-character failure does.
  std::shared_ptr<const FirstInfo> info;
  if constexpr (std::is_same_v<T, char32_t> && showsQuotedChars<ShowList>) {
    if (!tts.empty()) {
      auto fi = std::make_shared<FirstInfo>();
      fi->mayHigh = tts.front() >= 256;
      if (tts.front() < 256) fi->may.set(tts.front());
      fi->parts = std::make_shared<const std::vector<Message>>(std::vector<Message>{expect, Message()});
      info = std::move(fi);
    }
  }
  return TesselT<S, U, M, List<T>>(detail::ownNode(new TokensNode<S, U, ShowList, PosFn>(
      std::move(showList), std::move(posFn), std::move(tts), consumeOnFail, std::move(expect), std::move(info))));
}

// printer: token -> text; posFn: (pos, token, rest) -> pos; update: (pos, token, rest, user) -> user;
// test: token -> optional result.
template <class S, class U, class M, class Printer, class PosFn, class Update, class Test>
auto tokenPrimParser(Printer printer, PosFn posFn, std::optional<Update> update, Test test) {
  using T = TokenOf<S>;
  using A = typename std::invoke_result_t<Test&, const T&>::value_type;
  return make<S, U, M, A>(
      [printer = std::move(printer), posFn = std::move(posFn), update = std::move(update), test = std::move(test)](
          Frame<S, U>& f, std::optional<A>& out) {
        T c{};
        if (!Stream<S>::peek(f.st.stateInput, c)) {
          f.fail(Message());
          return Tag::EErr;
        }
        auto r = test(c);
        if (!r) {
          f.fail(MessageKind::SysUnExpect, printer(c));
          return Tag::EErr;
        }
        Stream<S>::advance(f.st.stateInput);
        SourcePos np = posFn(f.st.statePos, c, f.st.stateInput);
        if constexpr (!std::is_same_v<Update, NoUpdate>) {
          if (update) f.st.stateUser = (*update)(f.st.statePos, c, f.st.stateInput, std::move(f.st.stateUser));
        }
        f.st.statePos = std::move(np);
        out.emplace(std::move(*r));
        f.setHere();
        return Tag::COk;
      },
      true);
}

}  // namespace tessel::detail
