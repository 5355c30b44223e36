#pragma once
// Choice: alternatives that cannot start on the next character are skipped, their static errors
// standing in for their failures.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/export.hpp"
#include "tessel/detail/char_nodes.hpp"
#include "tessel/detail/node.hpp"

namespace tessel::detail {

// What a list of alternatives does on each next character: which of them run, in order, and
// in between the static errors of those that cannot start there (one parts list for a run of
// consecutive ones), merged where the plain composition would merge their failures.
struct FAMILY_EXPORT AltPlan {
  struct Step {
    std::int32_t alt;  // the alternative to run, or -1 for the static error of `parts`
    std::shared_ptr<const std::vector<Message>> parts;
  };
  using Steps = std::vector<Step>;

  explicit AltPlan(const std::vector<const FirstInfo*>& fs);
  const Steps& forChar(bool atEnd, char32_t c) const noexcept { return plans[classOf(atEnd, c)]; }
  std::uint16_t classOf(bool atEnd, char32_t c) const noexcept {
    if (atEnd) return end;
    return c < 256 ? cls[c] : high;
  }
  static Steps stepsFor(const std::vector<const FirstInfo*>& fs, const std::vector<bool>& sig);

  std::vector<Steps> plans;
  std::uint16_t cls[256];
  std::uint16_t high = 0, end = 0, all = 0;
};

// Which sides of a choice of two are known to fail at once on each next character, read with one
// load: bit 1 the left, bit 2 the right.
struct FAMILY_EXPORT PlusPlan {
  static constexpr std::uint8_t kLeft = 1, kRight = 2, kBoth = 3;
  PlusPlan(const FirstInfo* l, const FirstInfo* r);
  [[gnu::always_inline]] std::uint8_t at(bool atEnd, char32_t c) const noexcept {
    if (atEnd) return end;
    return c < 256 ? cls[c] : high;
  }
  std::uint8_t cls[256];
  std::uint8_t high, end;
  bool known;
};

// m, else n: each side known to fail at once on the next character is not run, its static
// error standing in for its failure.
template <class S, class U, class A>
struct PlusNode final : Node<S, U, A> {
  using NodeP = std::shared_ptr<const Node<S, U, A>>;
  PlusNode(NodeP m, NodeP n, std::shared_ptr<const FirstInfo> both)
      : Node<S, U, A>(m->stable && n->stable, std::move(both)),
        m(std::move(m)),
        n(std::move(n)),
        fm(this->m->first),
        fn(this->n->first),
        plan(fm.get(), fn.get()) {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      auto c = std::dynamic_pointer_cast<const CharAltNode<S, U, A>>(this->m);
      if (c && c->tabled) {
        run1 = std::move(c);
        runClasses(run1->table, run1Classes);
        run1Lanes = runLanes(run1Classes, run1->takesAllHigh);
      }
    }
  }

  // The common case, m run, keeps little across its call: what else is needed is read again
  // from the state, which m's empty failure leaves as it was.
  Tag run(Frame<S, U>& f, std::optional<A>& out) const override {
    bool atEnd = false;
    char32_t c = 0;
    std::uint8_t skip = 0;
    if (plan.known && peekChar(f.st.stateInput, atEnd, c)) skip = plan.at(atEnd, c);
    if (skip & PlusPlan::kLeft) return skipLeft(f, out, skip, atEnd, c);
    const Tag t = m->run(f, out);
    if (t != Tag::EErr) return t;
    return leftFailed(f, out);
  }
  [[gnu::noinline]] Tag skipLeft(Frame<S, U>& f, std::optional<A>& out, std::uint8_t skip, bool atEnd,
                                 char32_t c) const {
    if (skip == PlusPlan::kBoth) {
      f.setPending(this->first->parts, atEnd, c);
      return Tag::EErr;
    }
    if (n->stable) {
      // m's static error stays a description until n is done.
      PendingErr p1;
      p1.set(fm->parts, atEnd, c);
      f.setHere();
      const Tag t2 = n->run(f, out);
      if (!isConsumed(t2)) mergeFrontPending(f, p1);
      return t2;
    }
    f.setPending(fm->parts, atEnd, c);
    return runRight(f, out);
  }
  // The frame holds m's empty failure, at the position the whole started at.
  [[gnu::noinline]] Tag leftFailed(Frame<S, U>& f, std::optional<A>& out) const {
    bool atEnd = false;
    char32_t c = 0;
    if (plan.known && peekChar(f.st.stateInput, atEnd, c) && (plan.at(atEnd, c) & PlusPlan::kRight)) {
      const Err e1 = f.takeErr();
      f.setPending(fn->parts, atEnd, c);
      f.mergeFront(e1);
      return Tag::EErr;
    }
    return runRight(f, out);
  }
  Tag runRight(Frame<S, U>& f, std::optional<A>& out) const {
    Err e1;
    PendingErr p1;
    if (f.pending() && n->stable)
      p1 = f.takePending();
    else
      e1 = f.takeErr();
    f.setHere();
    const Tag t2 = n->run(f, out);
    if (isConsumed(t2)) return t2;
    if (p1)
      mergeFrontPending(f, p1);
    else
      f.mergeFront(e1);
    return t2;
  }

  // Repeated as `many` repeats it: while m takes the next character (below 256) the loop stays
  // on m's table, elsewhere it takes one step of the whole as the plain loop does. m's success
  // leaves the error message-less at the new position, as the loop's reset between steps does,
  // so outcomes and errors are the plain loop's.
  bool repeat(Frame<S, U>& f, List<A>* into, Tag& tag) const override {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      if (!run1 || (into && !run1->charValue)) return false;
      bool consumed = false;
      bool atEnd = false;
      char32_t c = 0;
      std::optional<A> x;
      for (;;) {
        const char32_t* const b = f.st.stateInput.data();
        const char32_t* const e = b + f.st.stateInput.size();
        const bool high = run1->takesAllHigh;
        const char32_t* q = scanRunBy(
            b, e, run1Classes, run1Lanes, [high](char32_t) { return high; }, f.st.statePos);
        if (q != b) {
          if constexpr (std::is_same_v<A, char32_t>) {
            if (into) into->append(b, q);
          }
          f.st.stateInput.remove_prefix(static_cast<std::size_t>(q - b));
          f.setHere();
          consumed = true;
        }
        const Tag t = excludedHere(*this, f, atEnd, c) ? failExcluded(*this, f, atEnd, c) : run(f, x);
        if (t == Tag::CErr) {
          tag = t;
          return true;
        }
        if (t == Tag::EOk) manyErrThrow();
        if (t == Tag::EErr) {
          if (!f.hasMsgs()) f.setHere();
          tag = consumed ? Tag::COk : Tag::EOk;
          return true;
        }
        if (into) into->push_back(std::move(*x));
        x.reset();
        consumed = true;
        f.setHere();
      }
    }
    return false;
  }

  NodeP m, n;
  std::shared_ptr<const FirstInfo> fm, fn;
  PlusPlan plan;
  // m when it reads one character by a table, for the loop above.
  std::shared_ptr<const CharAltNode<S, U, A>> run1;
  std::uint8_t run1Classes[256] = {};  // its table, as runClasses gives it
  RunLanes run1Lanes;
};

// m, else n: one-character alternatives fuse into one node; otherwise a choice of two that reads
// which sides to skip from its plan.
template <class S, class U, class M, class A>
TesselT<S, U, M, A> plusParser(const TesselT<S, U, M, A>& m, const TesselT<S, U, M, A>& n) {
  if (auto fused = fuseChars<S, U, M, A>({&m, &n})) return *fused;
  const auto& fm = m.node().first;
  const auto& fn = n.node().first;
  auto both = fm && fn ? unionFirst({fm.get(), fn.get()}) : nullptr;
  return TesselT<S, U, M, A>(detail::ownNode(new PlusNode<S, U, A>(m.nodePtr(), n.nodePtr(), std::move(both))));
}

}  // namespace tessel::detail
