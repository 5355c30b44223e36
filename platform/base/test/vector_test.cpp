// The vector kinds: filled in place, then frozen without a copy.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/vector.hpp"

namespace {

// Writes step * i into slot i, then freezes: n = 4 and step = 7 give 0, 7, 14, 21. With n = 0
// nothing is written.
template <class Kind, class T>
base::VectorOf<Kind, T> filledVector(std::size_t n, T step) {
  auto m = base::MVectorOf<Kind, T>::unsafeNew(n);
  for (std::size_t i = 0; i < n; ++i) m.unsafeWrite(i, static_cast<T>(step * static_cast<T>(i)));
  return unsafeFreeze(std::move(m));
}

TEST(VectorKinds, FreezeKeepsTheWrittenSlotsWithoutACopy) {
  auto m = base::MVector<std::string>::unsafeNew(2);
  m.unsafeWrite(0, "a");
  m.unsafeWrite(1, "b");
  // The argument is the new total length, not an increment: 3 adds one slot to the existing two.
  m.unsafeGrow(3);
  m.unsafeWrite(2, "c");
  const base::Vector<std::string> v = unsafeFreeze(std::move(m));
  EXPECT_EQ(v.toList(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(m.length(), 0u);  // the mutable form gave its storage up

  const auto u = filledVector<base::UnboxedKind, int>(4, 7);
  EXPECT_EQ(u.toList(), (std::vector<int>{0, 7, 14, 21}));
  // Arguments are start and length, so this takes slots 1 and 2.
  EXPECT_EQ(u.unsafeSlice(1, 2).toList(), (std::vector<int>{7, 14}));
  EXPECT_TRUE((filledVector<base::StorableKind, double>(0, 1.0).null()));
  EXPECT_TRUE(unsafeFreeze(base::MVector<int>()).null());
}

}  // namespace
