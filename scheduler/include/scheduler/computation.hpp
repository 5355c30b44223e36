#pragma once
// The computation strategy: how many workers run a scheduler's jobs and where.
#include <cstdint>
#include <string>
#include <vector>

#include "base/export.hpp"
#include "base/show.hpp"
#include "rt/ioref.hpp"

namespace scheduler {

/// A computation strategy: `Seq` (the calling thread), `ParOn` (one worker pinned to each listed
/// capability) or `ParN` (that many free workers). `Par` is `ParOn` of the empty list (one pinned
/// worker per capability), `Par'` (`ParPrime`) is `ParN 0` (one free worker per capability).
class Comp {
 public:
  enum class Kind { Seq, ParOn, ParN };

  Kind kind() const noexcept { return kind_; }
  /// The capability list of a `ParOn` (empty otherwise).
  const std::vector<std::int64_t>& capabilities() const noexcept { return caps_; }
  /// The worker count of a `ParN` (0 otherwise).
  std::uint16_t count() const noexcept { return n_; }

  bool isSeq() const noexcept { return kind_ == Kind::Seq; }
  /// Matches exactly `ParOn []`.
  bool isPar() const noexcept { return kind_ == Kind::ParOn && caps_.empty(); }
  /// Matches exactly `ParN 0`.
  bool isParPrime() const noexcept { return kind_ == Kind::ParN && n_ == 0; }

  friend Comp Seq();
  friend Comp ParOn(std::vector<std::int64_t> caps);
  friend Comp ParN(std::uint16_t n);
  friend bool operator==(const Comp& a, const Comp& b) = default;

 private:
  Kind kind_ = Kind::Seq;
  std::vector<std::int64_t> caps_;
  std::uint16_t n_ = 0;
};

/// Jobs run one after another in the calling thread.
inline Comp Seq() { return Comp(); }
/// One worker pinned to each listed capability, in list order (numbers may repeat).
inline Comp ParOn(std::vector<std::int64_t> caps) {
  Comp c;
  c.kind_ = Comp::Kind::ParOn;
  c.caps_ = std::move(caps);
  return c;
}
/// n free workers (n = 0: one per capability).
inline Comp ParN(std::uint16_t n) {
  Comp c;
  c.kind_ = Comp::Kind::ParN;
  c.n_ = n;
  return c;
}
/// One worker pinned to each capability.
inline Comp Par() { return ParOn({}); }
/// One free worker per capability.
inline Comp ParPrime() { return ParN(0); }

/// Combines two strategies: `Seq` is neutral, `Par` and `Par'` absorb (the left one wins when both
/// meet), a capability list beats a positive count, lists concatenate, the larger count wins.
FAMILY_EXPORT Comp joinComp(const Comp& x, const Comp& y);
/// `<>`: joinComp.
inline Comp mappend(const Comp& x, const Comp& y) { return joinComp(x, y); }
/// The neutral strategy, `Seq`.
inline Comp mempty() { return Seq(); }
/// Right fold with joinComp ending in `Seq`.
FAMILY_EXPORT Comp mconcat(const std::vector<Comp>& cs);
/// Right fold with joinComp of a non-empty list; raises ErrorCall on an empty one.
FAMILY_EXPORT Comp sconcat(const std::vector<Comp>& cs);
/// c combined with itself k times, by doubling; raises "stimes: positive multiplier expected" for
/// k <= 0.
FAMILY_EXPORT Comp stimes(std::int64_t k, const Comp& c);
/// Deep evaluation; a Comp is always fully built.
inline void rnf(const Comp&) noexcept {}

/// The process-wide capability count that `Par` and `Par'` stand for, read from the runtime on
/// first use. A caller may store another count in it.
FAMILY_EXPORT const rt::IORef<std::int64_t>& numCapsRef();
/// The number of workers a strategy asks for.
FAMILY_EXPORT std::int64_t getCompWorkers(const Comp& c);

namespace detail {
FAMILY_EXPORT void showComp(int d, const Comp& c, std::string& out);
}  // namespace detail

}  // namespace scheduler

/// "Seq", "Par", "ParOn [1,2]", "ParN 3"; anything but Seq and Par is parenthesised at every
/// precedence above 0.
template <>
struct base::Show<scheduler::Comp> {
  static void showsPrec(int d, const scheduler::Comp& c, std::string& out) { scheduler::detail::showComp(d, c, out); }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace scheduler {
using base::operator<<;
}
