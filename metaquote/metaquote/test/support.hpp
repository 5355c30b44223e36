#pragma once
// Two recording computations for the tests: Rec, a Quote monad of our own whose steps write to a
// log when run (so the order of effects shows), and RecordingQuasi, a standalone backend that
// logs the operations a Q computation asks of it.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/syntax.hpp"

namespace mqtest {

using namespace base::syntax;

struct Log {
  std::vector<std::string> events;
  std::uint64_t next = 1;
};

template <class A>
struct Rec {
  std::function<A(Log&)> run;
};
struct RecF {
  template <class A>
  using apply = Rec<A>;
};

/// A step that logs `event` and gives `value`.
template <class A>
Rec<A> tick(std::string event, A value) {
  return {[event = std::move(event), value = std::move(value)](Log& log) {
    log.events.push_back(event);
    return value;
  }};
}

/// Runs r on a fresh log: the result and the events.
template <class A>
std::pair<A, std::vector<std::string>> runRec(const Rec<A>& r) {
  Log log;
  A a = r.run(log);
  return {std::move(a), std::move(log.events)};
}

/// A backend that logs each operation it answers.
class RecordingQuasi : public StandaloneQuasi {
 public:
  using StandaloneQuasi::StandaloneQuasi;
  std::vector<std::string> events;
  int rootAsked = 0;

  Name qNewName(const std::string& s) override {
    events.push_back("newName " + s);
    return StandaloneQuasi::qNewName(s);
  }
  void qReport(bool isError, const std::string& m) override {
    events.push_back("report " + m);
    StandaloneQuasi::qReport(isError, m);
  }
  std::any qRunIO(const std::function<std::any()>& f) override {
    events.push_back("runIO");
    return StandaloneQuasi::qRunIO(f);
  }
  std::string qGetPackageRoot() override {
    ++rootAsked;
    events.push_back("getPackageRoot");
    return StandaloneQuasi::qGetPackageRoot();
  }
  void qAddDependentFile(const std::string& p) override {
    events.push_back("addDependentFile " + p);
    StandaloneQuasi::qAddDependentFile(p);
  }
};

}  // namespace mqtest

template <class A>
struct base::TagTraits<mqtest::Rec<A>> {
  using tag = mqtest::RecF;
  using elem = A;
};
template <>
struct base::Functor<mqtest::RecF> : base::FunctorDefaults<mqtest::RecF> {
  template <class Fn, class A>
  static auto fmap(Fn f, const mqtest::Rec<A>& r) {
    using B = std::decay_t<std::invoke_result_t<Fn&, const A&>>;
    return mqtest::Rec<B>{[f, run = r.run](mqtest::Log& log) mutable { return f(run(log)); }};
  }
};
template <>
struct base::Applicative<mqtest::RecF> : base::ApplicativeDefaults<mqtest::RecF> {
  template <class A>
  static auto pure(A&& a) {
    return mqtest::Rec<std::decay_t<A>>{[a = std::decay_t<A>(std::forward<A>(a))](mqtest::Log&) { return a; }};
  }
  template <class Fn, class A, class B>
  static auto liftA2(Fn f, const mqtest::Rec<A>& a, const mqtest::Rec<B>& b) {
    using C = std::decay_t<std::invoke_result_t<Fn&, const A&, const B&>>;
    return mqtest::Rec<C>{[f, ra = a.run, rb = b.run](mqtest::Log& log) mutable {
      A x = ra(log);
      return f(x, rb(log));
    }};
  }
};
template <>
struct base::Monad<mqtest::RecF> : base::MonadDefaults<mqtest::RecF> {
  template <class A, class K>
  static auto bind(const mqtest::Rec<A>& m, K k) {
    using RB = std::invoke_result_t<K&, const A&>;
    return RB{[k, run = m.run](mqtest::Log& log) mutable { return k(run(log)).run(log); }};
  }
};
template <>
struct base::MonadFail<mqtest::RecF> {
  template <class A>
  static mqtest::Rec<A> fail(const std::string& m) {
    return {[m](mqtest::Log& log) -> A {
      log.events.push_back("fail " + m);
      throw base::userError(m);
    }};
  }
};
template <>
struct base::syntax::Quote<mqtest::RecF> {
  static mqtest::Rec<Name> newName(const std::string& s) {
    return {[s](mqtest::Log& log) {
      log.events.push_back("newName " + s);
      return mkNameU(s, log.next++);
    }};
  }
};
