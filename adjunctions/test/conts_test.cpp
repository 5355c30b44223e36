/*
 * Runs continuation computations over a comonad, mostly an environment paired with the
 * continuation, and checks the final integers or strings. A computation receives the whole context
 * and passes its value to the continuation inside it. pure, bind, fmap and lift build such
 * computations, and callCC adds a way to jump straight to the outer continuation.
 */
#include "adjunctions/monad/trans/conts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/identity.hpp"

namespace {

namespace ct = adjunctions::monad::trans::conts;
using I = base::IdentityF;
using EnvF = base::PairF<std::string>;  // a comonad with an environment beside the focus
using T = ct::ContsTF<int, EnvF, I>;
template <class A>
using C = ct::ContsT<int, EnvF, I, A>;
using K = std::function<base::Identity<int>(const int&)>;

static_assert(base::IsMonad<T>);

// The continuation adds plus to what it receives, so the final number shows both which value
// arrived and that it went through the continuation: 3 under context(100) ends as 103.
std::pair<std::string, K> context(int plus) {
  return {"env", [plus](const int& v) { return base::Identity<int>{v + plus}; }};
}

TEST(Conts, PlainFormsOverIdentity) {
  auto c = ct::cont<int, std::string>([](const std::function<std::string(const int&)>& h) { return h(4) + h(5); });
  EXPECT_EQ(ct::runCont(c, [](const int& v) { return std::to_string(v); }), "45");
  auto cs = ct::conts<EnvF, int, std::string>(
      [](const std::pair<std::string, std::function<std::string(const int&)>>& w) { return w.first + w.second(7); });
  std::pair<std::string, std::function<std::string(const int&)>> plain(
      "e:", [](const int& v) { return std::to_string(v * 2); });
  EXPECT_EQ(ct::runConts(cs, plain), "e:14");
}

TEST(Conts, PureBindFmapLift) {
  auto p = base::Applicative<T>::pure(3);
  EXPECT_EQ(p.runContsT(context(100)).runIdentity, 103);
  auto b = base::Monad<T>::bind(p, [](int v) { return base::Applicative<T>::pure(v * 2); });
  EXPECT_EQ(b.runContsT(context(100)).runIdentity, 106);
  auto m = base::fmap([](int v) { return v - 1; }, p);
  EXPECT_EQ(m.runContsT(context(0)).runIdentity, 2);
  auto then = base::Monad<T>::then(p, base::Applicative<T>::pure(9));
  EXPECT_EQ(then.runContsT(context(0)).runIdentity, 9);
  // Over Identity there is no environment, so the context is just the wrapped continuation, and
  // the lifted 8 ends as 8 * 10.
  auto l = base::MonadTrans<ct::ContsTF<int, I, I>>::lift(base::Identity<int>{8});
  EXPECT_EQ(l.runContsT(base::Identity<K>{[](const int& v) { return base::Identity<int>{v * 10}; }}).runIdentity, 80);
}

// An escape delivers its value to callCC's focus; the steps after it never run.
TEST(Conts, CallCCEscapes) {
  bool later = false;
  auto body = [&later](auto escape) {
    return base::Monad<T>::bind(escape(5), [&later](int) {
      later = true;
      return base::Applicative<T>::pure(0);
    });
  };
  auto x = ct::callCC<int, EnvF, I, int>(body);
  // 1005 is the escaped 5 plus 1000; the pure(0) after the escape would have given 1000.
  EXPECT_EQ(x.runContsT(context(1000)).runIdentity, 1005);
  EXPECT_FALSE(later);
  // The escape is a computation of any result type: it never gives one.
  auto typed = ct::callCC<int, EnvF, I, int>([&later](auto escape) {
    // to<std::string> picks the result type the next step expects, while the value sent is still
    // the int 7, giving 7 + 10.
    return base::Monad<T>::bind(escape.template to<std::string>(7), [&later](const std::string&) {
      later = true;
      return base::Applicative<T>::pure(0);
    });
  });
  EXPECT_EQ(typed.runContsT(context(10)).runIdentity, 17);
  EXPECT_FALSE(later);
  auto quiet = ct::callCC<int, EnvF, I, int>([](auto) { return base::Applicative<T>::pure(6); });
  EXPECT_EQ(quiet.runContsT(context(0)).runIdentity, 6);
}

}  // namespace
