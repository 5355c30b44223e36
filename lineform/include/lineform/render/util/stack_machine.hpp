#pragma once
// Renderers that pair annotation pushes with pops by a stack, and a small computation type that
// carries a stack of styles while it writes output.
//
// Output types are monoids in the C++ sense used here: a default-constructed value is the empty
// output and `a + b` appends.
#include <functional>
#include <tuple>
#include <vector>

#include "base/applicative.hpp"
#include "lineform/internal.hpp"

namespace lineform::render::util::stack_machine {

/// A step over a style stack (front = most recently pushed): (result, output, new stack).
template <class Out, class Style, class R>
struct StackMachine {
  using Stack = std::vector<Style>;
  std::function<std::tuple<R, Out, Stack>(const Stack&)> run;
};

template <class Out, class Style, class R>
StackMachine<Out, Style, R> pure(R x) {
  return {[x = std::move(x)](const std::vector<Style>& s) {
    return std::tuple<R, Out, std::vector<Style>>{x, Out{}, s};
  }};
}
template <class Out, class Style, class R, class F>
auto fmap(F f, const StackMachine<Out, Style, R>& m) {
  using B = std::invoke_result_t<F&, const R&>;
  return StackMachine<Out, Style, B>{[f = std::move(f), m](const std::vector<Style>& s) {
    auto [x, w, s1] = m.run(s);
    return std::tuple<B, Out, std::vector<Style>>{f(x), std::move(w), std::move(s1)};
  }};
}
/// `>>=`: run m, then the computation k gives for its result; outputs joined in order.
template <class Out, class Style, class R, class K>
auto bind(const StackMachine<Out, Style, R>& m, K k) {
  using M2 = std::invoke_result_t<K&, const R&>;
  using B = std::tuple_element_t<0, std::invoke_result_t<decltype(std::declval<M2>().run), const std::vector<Style>&>>;
  return StackMachine<Out, Style, B>{[m, k = std::move(k)](const std::vector<Style>& s) {
    auto [x1, w1, s1] = m.run(s);
    auto [x2, w2, s2] = k(x1).run(s1);
    return std::tuple<B, Out, std::vector<Style>>{std::move(x2), std::move(w1) + std::move(w2), std::move(s2)};
  }};
}
/// `>>` / `*>`: m1 then m2, the result of m2.
template <class Out, class Style, class R1, class R2>
StackMachine<Out, Style, R2> then(const StackMachine<Out, Style, R1>& m1, const StackMachine<Out, Style, R2>& m2) {
  return bind(m1, [m2](const R1&) { return m2; });
}

template <class Out, class Style>
StackMachine<Out, Style, base::Unit> pushStyle(Style st) {
  return {[st = std::move(st)](const std::vector<Style>& s) {
    std::vector<Style> t;
    t.reserve(s.size() + 1);
    t.push_back(st);
    t.insert(t.end(), s.begin(), s.end());
    return std::tuple<base::Unit, Out, std::vector<Style>>{base::unit, Out{}, std::move(t)};
  }};
}
template <class Out, class Style>
StackMachine<Out, Style, Style> unsafePopStyle() {
  return {[](const std::vector<Style>& s) {
    if (s.empty()) panicPoppedEmpty();
    return std::tuple<Style, Out, std::vector<Style>>{s.front(), Out{}, std::vector<Style>(s.begin() + 1, s.end())};
  }};
}
template <class Out, class Style>
StackMachine<Out, Style, Style> unsafePeekStyle() {
  return {[](const std::vector<Style>& s) {
    if (s.empty()) panicPeekedEmpty();
    return std::tuple<Style, Out, std::vector<Style>>{s.front(), Out{}, s};
  }};
}
template <class Style, class Out>
StackMachine<Out, Style, base::Unit> writeOutput(Out w) {
  return {[w = std::move(w)](const std::vector<Style>& s) {
    return std::tuple<base::Unit, Out, std::vector<Style>>{base::unit, w, s};
  }};
}
/// (output, final stack); the result is dropped.
template <class Out, class Style, class R>
std::pair<Out, std::vector<Style>> execStackMachine(const std::vector<Style>& stack,
                                                    const StackMachine<Out, Style, R>& m) {
  auto [x, w, s] = m.run(stack);
  (void)x;
  return {std::move(w), std::move(s)};
}

/// Output of a stream: `text` for characters, texts and line breaks (newline and indentation as
/// two calls), `push` where a region opens and `pop` (with the annotation of its push) where it
/// closes.
template <class A, class TextFn, class PushFn, class PopFn>
auto renderSimplyDecorated(TextFn text, PushFn push, PopFn pop, SimpleDocStream<A> s)
    -> std::remove_cvref_t<std::invoke_result_t<TextFn&, const base::Text&>> {
  using Out = std::remove_cvref_t<std::invoke_result_t<TextFn&, const base::Text&>>;
  const Out newline = text(base::Text("\n"));
  std::vector<const A*> open;
  std::vector<lineform::detail::AnnP> keep;  // the pushed annotations stay alive while open
  Out out{};
  lineform::detail::CellP cur = std::move(s).takeCell();
  for (;;) {
    const auto* c = cur.get();
    switch (c->kind) {
      case SKind::SFail:
        panicUncaughtFail();
      case SKind::SEmpty:
        if (!open.empty()) panicInputNotFullyConsumed();
        return out;
      case SKind::SChar:
        out = std::move(out) + text(base::Text::singleton(c->ch));
        break;
      case SKind::SText:
        out = std::move(out) + text(c->text());
        break;
      case SKind::SLine:
        out = std::move(out) + newline;
        out = std::move(out) + text(textSpaces(c->n()));
        break;
      case SKind::SAnnPush:
        keep.push_back(c->ann);
        open.push_back(&lineform::detail::annOf<A>(c->ann));
        out = std::move(out) + push(*open.back());
        break;
      case SKind::SAnnPop:
        if (open.empty()) panicUnpairedPop();
        out = std::move(out) + pop(*open.back());
        open.pop_back();
        keep.pop_back();
        break;
    }
    lineform::detail::CellP r = c->rest();
    cur = std::move(r);
  }
}

/// The same walk as renderSimplyDecorated, with effectful pieces: each callback returns a value of
/// an applicative (its tag deduced from the text callback's result), and the pieces are joined
/// right-nested with `liftA2` of append, so effects run in stream order. Broken streams raise the
/// same panics, while the walk is made, before any effect runs.
template <class A, class TextFn, class PushFn, class PopFn>
auto renderSimplyDecoratedA(TextFn text, PushFn push, PopFn pop, SimpleDocStream<A> s)
    -> std::remove_cvref_t<std::invoke_result_t<TextFn&, const base::Text&>> {
  using FOut = std::remove_cvref_t<std::invoke_result_t<TextFn&, const base::Text&>>;
  using F = base::TagOf<FOut>;
  using Out = base::ElemOf<FOut>;
  using App = base::Applicative<F>;
  const FOut newline = text(base::Text("\n"));
  std::vector<const A*> open;
  std::vector<lineform::detail::AnnP> keep;  // the pushed annotations stay alive while open
  std::vector<FOut> pieces;                  // in stream order; joined from the right below
  lineform::detail::CellP cur = std::move(s).takeCell();
  for (bool done = false; !done;) {
    const auto* c = cur.get();
    switch (c->kind) {
      case SKind::SFail:
        panicUncaughtFail();
      case SKind::SEmpty:
        if (!open.empty()) panicInputNotFullyConsumed();
        done = true;
        continue;
      case SKind::SChar:
        pieces.push_back(text(base::Text::singleton(c->ch)));
        break;
      case SKind::SText:
        pieces.push_back(text(c->text()));
        break;
      case SKind::SLine:
        pieces.push_back(
            App::liftA2([](const Out& x, const Out& y) { return x + y; }, newline, text(textSpaces(c->n()))));
        break;
      case SKind::SAnnPush:
        keep.push_back(c->ann);
        open.push_back(&lineform::detail::annOf<A>(c->ann));
        pieces.push_back(push(*open.back()));
        break;
      case SKind::SAnnPop:
        if (open.empty()) panicUnpairedPop();
        pieces.push_back(pop(*open.back()));
        open.pop_back();
        keep.pop_back();
        break;
    }
    lineform::detail::CellP r = c->rest();
    cur = std::move(r);
  }
  FOut acc = App::pure(Out{});
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
    acc = App::liftA2([](const Out& x, const Out& y) { return x + y; }, *it, acc);
  return acc;
}

}  // namespace lineform::render::util::stack_machine
