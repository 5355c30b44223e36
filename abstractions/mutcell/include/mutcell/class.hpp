#pragma once
// State variables: reading (`get`), writing (`set`, `$=`) and updating (`modify`, `$~`;
// `modifyStrict`, `$~!`) anything that holds a value and is reached by actions. An access is a
// call; wrap it in an `rt::IO` (and `liftIO`) to put it in a computation stack.
//
// Deferred updates live in the element type: on a `base::Lazy<T>` element, `modify` stores f x
// unevaluated (pending updates join one list, applied in a loop when the value is first used)
// and `modifyStrict` forces it before returning; on any other element both compute f x.
//
// Atomicity: an `rt::IORef` update is one atomic modification and a `rt::TVar` access one
// transaction (f may run more than once there: it must be pure); a `Mutcell` or pointer update is
// a read followed by a write, not atomic against other threads.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/prelude.hpp"
#include "base/typerep.hpp"
#include "rt/io.hpp"
#include "rt/ioref.hpp"
#include "rt/stm.hpp"

namespace mutcell {

/// A variable made from a getter and a setter supplied by the caller.
template <class A>
struct Mutcell {
  std::function<A()> getter;
  std::function<void(const A&)> setter;
};
/// A variable that can only be set.
template <class A>
struct SettableMutcell {
  std::function<void(const A&)> setter;
};

/// `get` of a variable type; specialise per type.
template <class T>
struct HasGetter;
/// `$=` of a variable type with value type A; specialise per type.
template <class T, class A>
struct HasSetter;
/// `$~` and `$~!` of a variable type, from old value A to new value B; specialise per type.
template <class T, class A, class B = A>
struct HasUpdate;

namespace detail {
/// How an update stores f x in an element of type E: computed (any E) or deferred (Lazy).
template <class E>
struct Store {
  template <class F>
  static E deferred(const E& x, F& f) {
    return f(x);
  }
  template <class F>
  static E now(const E& x, F& f) {
    return f(x);
  }
  static void force(const E&) {}
};
template <class T>
struct Store<base::Lazy<T>> {
  template <class F>
  static base::Lazy<T> deferred(const base::Lazy<T>& x, F& f) {
    return x.thenApply(f);
  }
  template <class F>
  static base::Lazy<T> now(const base::Lazy<T>& x, F& f) {
    return base::Lazy<T>::ready(f(x.force()));
  }
  static void force(const base::Lazy<T>& x) { x.force(); }
};
}  // namespace detail

/// `get v`: the value.
template <class T>
auto get(const T& v) {
  return HasGetter<T>::get(v);
}
/// `v $= x`.
template <class T, class A>
void set(const T& v, A&& x) {
  HasSetter<T, std::decay_t<A>>::set(v, std::forward<A>(x));
}
/// `v $=! x`: x is computed (a Lazy forced) before the setting.
template <class T, class A>
void setStrict(const T& v, A&& x) {
  detail::Store<std::decay_t<A>>::force(x);
  HasSetter<T, std::decay_t<A>>::set(v, std::forward<A>(x));
}
/// `v $~ f`: stores f x, deferred on a Lazy element.
template <class T, class F>
void modify(const T& v, F&& f) {
  HasUpdate<T, typename HasGetter<T>::value_type>::modify(v, std::forward<F>(f));
}
/// `v $~! f`: stores f x, computed before the call returns.
template <class T, class F>
void modifyStrict(const T& v, F&& f) {
  HasUpdate<T, typename HasGetter<T>::value_type>::modifyStrict(v, std::forward<F>(f));
}

/// The defaults of `$~` and `$~!`: a `get` then a `$=`, nothing in between (not atomic).
template <class T, class A>
struct HasUpdateDefaults {
  template <class F>
  static void modify(const T& v, F&& f) {
    A x = HasGetter<T>::get(v);
    HasSetter<T, A>::set(v, detail::Store<A>::deferred(x, f));
  }
  template <class F>
  static void modifyStrict(const T& v, F&& f) {
    A x = HasGetter<T>::get(v);
    A y = detail::Store<A>::now(x, f);
    HasSetter<T, A>::set(v, y);
  }
};

/// `makeMutcell getter setter`.
template <class A, class G, class S>
Mutcell<A> makeMutcell(G&& getter, S&& setter) {
  return {std::forward<G>(getter), std::forward<S>(setter)};
}
/// `makeSettableMutcell setter`.
template <class A, class S>
SettableMutcell<A> makeSettableMutcell(S&& setter) {
  return {std::forward<S>(setter)};
}
/// `makeGettableMutcell action`: the action itself; `get` runs it each time.
template <class G>
std::decay_t<G> makeGettableMutcell(G&& action) {
  return std::forward<G>(action);
}
/// `mapMutcell toOld toNew v`: reads through toNew, writes through toOld.
template <class ToOld, class ToNew, class A>
auto mapMutcell(ToOld toOld, ToNew toNew, const Mutcell<A>& v) {
  using B = std::decay_t<std::invoke_result_t<ToNew&, const A&>>;
  return Mutcell<B>{[g = v.getter, toNew]() mutable { return toNew(g()); },
                    [s = v.setter, toOld](const B& b) mutable { s(toOld(b)); }};
}
/// `contramap g v`: a settable variable of B whose setter applies g first.
template <class B, class G, class A>
SettableMutcell<B> contramap(G g, const SettableMutcell<A>& v) {
  return {[g = std::move(g), s = v.setter](const B& b) { s(g(b)); }};
}
/// `b >$ v`: a settable variable that sets b whatever it is given.
template <class B, class A>
SettableMutcell<B> replaceInput(A a, const SettableMutcell<A>& v) {
  return {[a = std::move(a), s = v.setter](const B&) { s(a); }};
}

// ---------------------------------------------------------------------------
// Type reflection: every type and interface here is named with module "Data.Mutcell".

namespace detail {
FAMILY_EXPORT const base::TyCon& mutcellTyCon();
FAMILY_EXPORT const base::TyCon& settableMutcellTyCon();
}  // namespace detail
/// The reflection records of the three interfaces (constructors of 2, 2 and 3 parameters).
FAMILY_EXPORT const base::TyCon& hasGetterTyCon();
FAMILY_EXPORT const base::TyCon& hasSetterTyCon();
FAMILY_EXPORT const base::TyCon& hasUpdateTyCon();

// ---------------------------------------------------------------------------
// Instances

template <class A>
struct HasGetter<Mutcell<A>> {
  using value_type = A;
  static A get(const Mutcell<A>& v) { return v.getter(); }
};
template <class A>
struct HasSetter<Mutcell<A>, A> {
  static void set(const Mutcell<A>& v, const A& x) { v.setter(x); }
};
template <class A>
struct HasUpdate<Mutcell<A>, A, A> : HasUpdateDefaults<Mutcell<A>, A> {};

template <class A>
struct HasSetter<SettableMutcell<A>, A> {
  static void set(const SettableMutcell<A>& v, const A& x) { v.setter(x); }
};

/// A plain action: `get` runs it.
template <class A>
struct HasGetter<rt::IO<A>> {
  using value_type = A;
  static A get(const rt::IO<A>& act) { return act(); }
};
template <class A>
struct HasGetter<std::function<A()>> {
  using value_type = A;
  static A get(const std::function<A()>& act) { return act(); }
};
/// A transaction: `get` runs it atomically.
template <class A>
struct HasGetter<rt::STM<A>> {
  using value_type = A;
  static A get(const rt::STM<A>& tx) { return rt::atomically(tx); }
};

template <class A>
struct HasGetter<rt::IORef<A>> {
  using value_type = A;
  static A get(const rt::IORef<A>& r) { return r.read(); }
};
template <class A>
struct HasSetter<rt::IORef<A>, A> {
  static void set(const rt::IORef<A>& r, const A& x) { r.write(x); }
};
/// One atomic modification of the reference: no other update is lost in between.
template <class A>
struct HasUpdate<rt::IORef<A>, A, A> {
  template <class F>
  static void modify(const rt::IORef<A>& r, F&& f) {
    r.atomicModify([&f](const A& x) { return std::pair(detail::Store<A>::deferred(x, f), base::Unit{}); });
  }
  template <class F>
  static void modifyStrict(const rt::IORef<A>& r, F&& f) {
    A stored = r.atomicModify([&f](const A& x) {
      A y = detail::Store<A>::deferred(x, f);
      return std::pair(y, y);
    });
    detail::Store<A>::force(stored);
  }
};

template <class A>
struct HasGetter<rt::TVar<A>> {
  using value_type = A;
  static A get(const rt::TVar<A>& tv) {
    return rt::atomically([&tv] { return rt::readTVar(tv); });
  }
};
template <class A>
struct HasSetter<rt::TVar<A>, A> {
  static void set(const rt::TVar<A>& tv, const A& x) {
    rt::atomically([&] { rt::writeTVar(tv, x); });
  }
};
/// Each update is one transaction.
template <class A>
struct HasUpdate<rt::TVar<A>, A, A> {
  template <class F>
  static void modify(const rt::TVar<A>& tv, F&& f) {
    rt::atomically([&] { rt::writeTVar(tv, detail::Store<A>::deferred(rt::readTVar(tv), f)); });
  }
  template <class F>
  static void modifyStrict(const rt::TVar<A>& tv, F&& f) {
    rt::atomically([&] { rt::writeTVar(tv, detail::Store<A>::now(rt::readTVar(tv), f)); });
  }
};

/// Raw memory of a trivially copyable T.
template <class T>
requires std::is_trivially_copyable_v<T>
struct HasGetter<T*> {
  using value_type = T;
  static T get(T* p) { return *p; }
};
template <class T>
requires std::is_trivially_copyable_v<T>
struct HasSetter<T*, T> {
  static void set(T* p, const T& x) { *p = x; }
};
template <class T>
requires std::is_trivially_copyable_v<T>
struct HasUpdate<T*, T, T> : HasUpdateDefaults<T*, T> {
};

/// A managed pointer: as raw memory, the object kept alive by the handle during the access.
template <class T>
struct HasGetter<std::shared_ptr<T>> {
  using value_type = std::remove_const_t<T>;
  static value_type get(const std::shared_ptr<T>& p) {
    std::shared_ptr<T> keep = p;
    return *keep;
  }
};
template <class T>
requires(!std::is_const_v<T>) struct HasSetter<std::shared_ptr<T>, T> {
  static void set(const std::shared_ptr<T>& p, const T& x) {
    std::shared_ptr<T> keep = p;
    *keep = x;
  }
};
template <class T>
requires(!std::is_const_v<T>) struct HasUpdate<std::shared_ptr<T>, T, T> : HasUpdateDefaults<std::shared_ptr<T>, T> {
};

}  // namespace mutcell

template <class A>
struct base::Typeable<mutcell::Mutcell<A>> {
  static base::SomeTypeRep typeRep() {
    return base::applyTyCon(mutcell::detail::mutcellTyCon(), {base::someTypeRep<A>()});
  }
};
template <class A>
struct base::Typeable<mutcell::SettableMutcell<A>> {
  static base::SomeTypeRep typeRep() {
    return base::applyTyCon(mutcell::detail::settableMutcellTyCon(), {base::someTypeRep<A>()});
  }
};
