#pragma once
// ReadP: a list-of-successes character reader. Run over an input, it yields every reading as
// (value, position after it), so that callers can tell no reading from several.
//
// A reader is a function from the input and a start position to all readings from there.
// Symmetric choice (`choice`) keeps every reading of both sides, duplicates included;
// left-biased choice (`leftChoice`) keeps the right side only when the left yields nothing.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

template <class T>
class ReadP {
 public:
  using value_type = T;
  using Reading = std::pair<T, std::size_t>;
  using Fn = std::function<std::vector<Reading>(std::u32string_view, std::size_t)>;

  ReadP() : run_(std::make_shared<const Fn>([](std::u32string_view, std::size_t) { return std::vector<Reading>{}; })) {}
  explicit ReadP(Fn f) : run_(std::make_shared<const Fn>(std::move(f))) {}

  /// Every reading of the input from position `at`.
  std::vector<Reading> operator()(std::u32string_view in, std::size_t at) const { return (*run_)(in, at); }

 private:
  std::shared_ptr<const Fn> run_;
};

namespace readp {

/// Succeeds with x, consuming nothing.
template <class T>
ReadP<std::decay_t<T>> pure(T x) {
  using V = std::decay_t<T>;
  return ReadP<V>([x = V(std::move(x))](std::u32string_view, std::size_t at) {
    return std::vector<std::pair<V, std::size_t>>{{x, at}};
  });
}
/// No reading.
template <class T>
ReadP<T> fail() {
  return ReadP<T>();
}
/// Exactly s at the current position, giving s.
inline ReadP<std::u32string> string(std::u32string s) {
  return ReadP<std::u32string>([s = std::move(s)](std::u32string_view in, std::size_t at) {
    std::vector<std::pair<std::u32string, std::size_t>> r;
    if (in.substr(at).starts_with(s)) r.emplace_back(s, at + s.size());
    return r;
  });
}
/// One character that satisfies p.
template <class P>
ReadP<char32_t> satisfy(P p) {
  return ReadP<char32_t>([p = std::move(p)](std::u32string_view in, std::size_t at) {
    std::vector<std::pair<char32_t, std::size_t>> r;
    if (at < in.size() && p(in[at])) r.emplace_back(in[at], at + 1);
    return r;
  });
}
/// Each reading's value through f.
template <class F, class T>
auto fmap(F f, const ReadP<T>& m) -> ReadP<std::decay_t<std::invoke_result_t<F&, const T&>>> {
  using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
  return ReadP<U>([f = std::move(f), m](std::u32string_view in, std::size_t at) {
    std::vector<std::pair<U, std::size_t>> r;
    for (auto& [x, next] : m(in, at)) r.emplace_back(f(x), next);
    return r;
  });
}
/// Readings of m, each kept only when f gives a value for it.
template <class F, class T>
auto mapMaybe(F f, const ReadP<T>& m) -> ReadP<typename std::invoke_result_t<F&, const T&>::value_type> {
  using U = typename std::invoke_result_t<F&, const T&>::value_type;
  return ReadP<U>([f = std::move(f), m](std::u32string_view in, std::size_t at) {
    std::vector<std::pair<U, std::size_t>> r;
    for (auto& [x, next] : m(in, at))
      if (auto y = f(x)) r.emplace_back(std::move(*y), next);
    return r;
  });
}
/// k's reader run after each reading of m, on what it left.
template <class K, class T>
auto bind(const ReadP<T>& m, K k) -> std::invoke_result_t<K&, const T&> {
  using R = std::invoke_result_t<K&, const T&>;
  using U = typename R::value_type;
  return R([m, k = std::move(k)](std::u32string_view in, std::size_t at) {
    std::vector<std::pair<U, std::size_t>> r;
    for (auto& [x, next] : m(in, at))
      for (auto& y : k(x)(in, next)) r.push_back(std::move(y));
    return r;
  });
}
/// Both sides' readings, all kept (left first).
template <class T>
ReadP<T> choice(const ReadP<T>& a, const ReadP<T>& b) {
  return ReadP<T>([a, b](std::u32string_view in, std::size_t at) {
    auto r = a(in, at);
    for (auto& y : b(in, at)) r.push_back(std::move(y));
    return r;
  });
}
/// The left side's readings when it has any, else the right side's.
template <class T>
ReadP<T> leftChoice(const ReadP<T>& a, const ReadP<T>& b) {
  return ReadP<T>([a, b](std::u32string_view in, std::size_t at) {
    auto r = a(in, at);
    return r.empty() ? b(in, at) : r;
  });
}
/// One or more readings of m in sequence, every length kept. Each repetition must consume.
template <class T>
ReadP<std::vector<T>> many1(const ReadP<T>& m) {
  return ReadP<std::vector<T>>([m](std::u32string_view in, std::size_t at) {
    std::vector<std::pair<std::vector<T>, std::size_t>> done, frontier;
    for (auto& [x, next] : m(in, at))
      if (next > at) frontier.push_back({std::vector<T>{std::move(x)}, next});
    // A loop over growing prefixes: each round extends the readings of the last by one.
    while (!frontier.empty()) {
      std::vector<std::pair<std::vector<T>, std::size_t>> grown;
      for (auto& [xs, pos] : frontier)
        for (auto& [x, next] : m(in, pos))
          if (next > pos) {
            auto ys = xs;
            ys.push_back(std::move(x));
            grown.push_back({std::move(ys), next});
          }
      for (auto& f : frontier) done.push_back(std::move(f));
      frontier = std::move(grown);
    }
    return done;
  });
}
/// Every reading of the whole input as (value, the input left).
template <class T>
std::vector<std::pair<T, std::u32string>> readPToS(const ReadP<T>& m, std::u32string_view in) {
  std::vector<std::pair<T, std::u32string>> r;
  for (auto& [x, next] : m(in, 0)) r.emplace_back(std::move(x), std::u32string(in.substr(next)));
  return r;
}

}  // namespace readp
}  // namespace base
