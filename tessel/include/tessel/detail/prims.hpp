/*
 * Builds parser nodes whose bodies share one protocol: fill `out` on success, leave the error in
 * the frame, and report by tag whether the parser succeeded and whether it consumed. The flag
 * given to `make` or `stateOp` says whether an empty success leaves the state as it was; sequences
 * save the state before a step where it is false, to restore it if a later step fails empty.
 * Wrappers run the inner node on the same frame and then adjust its tag, error or state. State
 * operations change the frame first and call `setHere` afterwards, so the message-less error
 * carries the new position.
 */
#pragma once
// The primitive parsers that read no input (return, failure, an effect of the computation), the
// ones that change how another reports (labels, backtracking, look-ahead), and the operations that
// replace parts of the state.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "tessel/detail/node.hpp"

namespace tessel {
FAMILY_EXPORT std::vector<Message> expectMessages(const std::vector<std::u32string>& ls);
}  // namespace tessel

namespace tessel::detail {

template <class S, class U, class M, class A>
TesselT<S, U, M, std::decay_t<A>> returnParser(A&& x) {
  using V = std::decay_t<A>;
  return make<S, U, M, V>(
      [x = V(std::forward<A>(x))](Frame<S, U>& f, std::optional<V>& out) {
        // Copied, not moved: the body is const and the same node may run again.
        out.emplace(x);
        f.setHere();
        return Tag::EOk;
      },
      true);
}

// Fails without consuming and without a message, so merged with another alternative's error it
// adds no text; failParser is the counterpart that carries one.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> zeroParser() {
  return make<S, U, M, A>(
      [](Frame<S, U>& f, std::optional<A>&) {
        f.setHere();
        return Tag::EErr;
      },
      true);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> failParser(Message msg) {
  return make<S, U, M, A>(
      [msg = std::move(msg)](Frame<S, U>& f, std::optional<A>&) {
        f.fail(msg);
        return Tag::EErr;
      },
      true);
}

// act runs at each run of the parser, not when it is built, and must return a value. Backtracking
// does not undo its effect, since TryNode puts back only the frame's state.
template <class S, class U, class M, class F>
auto liftParser(F act) {
  using A = std::decay_t<std::invoke_result_t<F&>>;
  return make<S, U, M, A>(
      [act = std::move(act)](Frame<S, U>& f, std::optional<A>& out) {
        out.emplace(act());
        f.setHere();
        return Tag::EOk;
      },
      true);
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> labelsParser(const TesselT<S, U, M, A>& p, std::vector<std::u32string> ls) {
  auto ms = std::make_shared<const std::vector<Message>>(expectMessages(ls));
  // Needs the messages before `ms` is moved into the body below.
  auto first = labelledFirst(p.node().first, *ms);
  return make<S, U, M, A>(
      [p = p.nodePtr(), ms = std::move(ms)](Frame<S, U>& f, std::optional<A>& out) {
        const Tag t = p->run(f, out);
        // Labels apply only where p consumed nothing. If p fails on its first character, the error
        // names the label; if it fails after reading some input, the more precise inner error
        // stands.
        if (t == Tag::EOk) {
          if (f.errHasMessages()) f.err = f.pool->label(f.err, ms);
        } else if (t == Tag::EErr) {
          f.setErr(f.pool->label(f.takeErr(), ms));
        }
        return t;
      },
      p.node().stable, std::move(first));
}

// try: a consumed failure of p becomes an empty one, the state back where p started. Named so
// that a choice can tell it apart and see p.
template <class S, class U, class A>
struct TryNode final : Node<S, U, A> {
  // The base is initialised before the member, so `n` is still whole when its flag and start set
  // are read.
  explicit TryNode(std::shared_ptr<const Node<S, U, A>> n) : Node<S, U, A>(n->stable, n->first), p(std::move(n)) {}
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override {
    State<S, U> saved = f.st;
    const Tag t = p->run(f, out);
    if (t != Tag::CErr) return t;
    // Only the state goes back. The error keeps the place where p failed, which relies on a
    // consumed failure arriving with its error already built: a pending one would take the
    // restored position.
    f.st = std::move(saved);
    return Tag::EErr;
  }
  std::shared_ptr<const Node<S, U, A>> p;
};

template <class S, class U, class M, class A>
TesselT<S, U, M, A> tryParser(const TesselT<S, U, M, A>& p) {
  return TesselT<S, U, M, A>(ownNode(new TryNode<S, U, A>(p.nodePtr())));
}

template <class S, class U, class M, class A>
TesselT<S, U, M, A> lookAheadParser(const TesselT<S, U, M, A>& p) {
  // Stable even when p is not, because success restores the whole state, user state included. If p
  // reads two characters from column 1, `out` holds its value, the state is at column 1 again and
  // the tag is EOk. A consumed failure passes through as it is; wrap p in try to make it empty.
  return make<S, U, M, A>(
      [p = p.nodePtr()](Frame<S, U>& f, std::optional<A>& out) {
        State<S, U> saved = f.st;
        const Tag t = p->run(f, out);
        if (!isOk(t)) return t;
        f.st = std::move(saved);
        f.setHere();
        return Tag::EOk;
      },
      true, p.node().first);
}

template <class S, class U, class M>
TesselT<S, U, M, Unit> setPositionParser(SourcePos pos) {
  return stateOp<S, U, M, Unit>(
      [pos = std::move(pos)](auto& f, auto& out) {
        f.st.statePos = pos;
        f.setHere();
        out.emplace(unit);
      },
      false);
}

template <class S, class U, class M>
TesselT<S, U, M, Unit> setInputParser(S input) {
  // Replaces the input alone; the position keeps counting from where it was. When S is a view, its
  // characters must outlive the run.
  return stateOp<S, U, M, Unit>(
      [input = std::move(input)](auto& f, auto& out) {
        f.st.stateInput = input;
        f.setHere();
        out.emplace(unit);
      },
      false);
}

template <class S, class U, class M>
TesselT<S, U, M, Unit> putStateParser(U u) {
  return stateOp<S, U, M, Unit>(
      [u = std::move(u)](auto& f, auto& out) {
        f.st.stateUser = u;
        f.setHere();
        out.emplace(unit);
      },
      false);
}

template <class S, class U, class M, class F>
TesselT<S, U, M, Unit> modifyStateParser(F fn) {
  return stateOp<S, U, M, Unit>(
      [fn = std::move(fn)](auto& f, auto& out) {
        f.st.stateUser = fn(std::move(f.st.stateUser));
        f.setHere();
        out.emplace(unit);
      },
      false);
}

template <class S, class U, class M>
TesselT<S, U, M, State<S, U>> setParserStateParser(State<S, U> st) {
  return stateOp<S, U, M, State<S, U>>(
      [st = std::move(st)](auto& f, auto& out) {
        f.st = st;
        f.setHere();
        // Gives the state just installed, not the one it replaced.
        out.emplace(st);
      },
      false);
}

template <class S, class U, class M, class F>
TesselT<S, U, M, State<S, U>> updateParserStateParser(F fn) {
  return stateOp<S, U, M, State<S, U>>(
      [fn = std::move(fn)](auto& f, auto& out) {
        // fn takes the old state by move, so the result below is copied from the frame only after
        // the new state is in place.
        f.st = fn(std::move(f.st));
        f.setHere();
        out.emplace(f.st);
      },
      false);
}

// mkPT: the parser that runs k from the current state; k gives an R, a Consumed reply.
template <class S, class U, class M, class A, class R, class K>
TesselT<S, U, M, A> replyParser(K k) {
  return make<S, U, M, A>(
      [k = std::move(k)](Frame<S, U>& f, std::optional<A>& out) -> Tag {
        // k sees the state read-only and reports any change through its reply. An ok reply may
        // carry a different state without claiming consumption, hence the false flag at the end.
        R c = k(static_cast<const State<S, U>&>(f.st));
        if (auto* ok = std::get_if<0>(&c.reply)) {
          out.emplace(std::move(ok->value));
          f.st = std::move(ok->state);
          f.setErr(std::move(ok->error));
          return c.isConsumed ? Tag::COk : Tag::EOk;
        }
        // An error reply carries no state to install, so the frame's stays where k started, even
        // for CErr.
        f.setErr(std::move(std::get<1>(c.reply).error));
        return c.isConsumed ? Tag::CErr : Tag::EErr;
      },
      false);
}

}  // namespace tessel::detail
