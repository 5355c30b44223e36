// Deeply nested values (rose trees, records holding containers of themselves) are written in
// time and memory linear in their size and without a stack that grows with their depth.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/tree.hpp"
#include "binary/binary.hpp"
#include "instance_support.hpp"

namespace {
// A label that counts its copies: a writer that copies what lies below every level copies
// labels in proportion to the square of the depth.
std::size_t gCopies = 0;
struct Label {
  std::uint8_t v = 0;
  Label() = default;
  explicit Label(std::uint8_t x) : v(x) {}
  Label(const Label& o) : v(o.v) { ++gCopies; }
  Label& operator=(const Label& o) {
    v = o.v;
    ++gCopies;
    return *this;
  }
  Label(Label&&) noexcept = default;
  Label& operator=(Label&&) noexcept = default;
  auto operator<=>(const Label& o) const { return v <=> o.v; }
  bool operator==(const Label& o) const { return v == o.v; }
};

// Records that hold containers of themselves.
struct VNode {
  Label label;
  std::vector<VNode> kids;
};
BASE_GENERIC_RECORD(VNode, "VNode", label, kids)
struct DNode {
  Label label;
  std::deque<std::vector<DNode>> kids;
};
BASE_GENERIC_RECORD(DNode, "DNode", label, kids)
struct MNode {
  Label label;
  std::map<std::uint8_t, std::vector<MNode>> kids;
};
BASE_GENERIC_RECORD(MNode, "MNode", label, kids)
struct SNode {
  Label label;
  std::set<std::vector<SNode>> kids;
  bool operator<(const SNode& o) const { return label < o.label || (label == o.label && kids < o.kids); }
};
BASE_GENERIC_RECORD(SNode, "SNode", label, kids)
}  // namespace

template <>
struct binary::Binary<Label> : binary::BinaryDefaults<Label> {
  static Put put(const Label& c) { return putWord8(c.v); }
  static Get<Label> get() {
    return internal::fmap([](std::uint8_t b) { return Label(b); }, getWord8());
  }
};

namespace {
using CTree = base::Tree<Label>;

template <class T>
std::vector<T> kidsOf(std::optional<T> t) {
  std::vector<T> v;
  if (t) v.push_back(std::move(*t));
  return v;
}
CTree makeTree(std::uint8_t v, std::optional<CTree> kid) { return CTree(Label(v), kidsOf(std::move(kid))); }
VNode makeVNode(std::uint8_t v, std::optional<VNode> kid) { return VNode{Label(v), kidsOf(std::move(kid))}; }
DNode makeDNode(std::uint8_t v, std::optional<DNode> kid) {
  DNode d{Label(v), {}};
  if (kid) d.kids.push_back(kidsOf(std::move(kid)));
  return d;
}
MNode makeMNode(std::uint8_t v, std::optional<MNode> kid) {
  MNode m{Label(v), {}};
  if (kid) m.kids.emplace(9, kidsOf(std::move(kid)));
  return m;
}
SNode makeSNode(std::uint8_t v, std::optional<SNode> kid) {
  SNode s{Label(v), {}};
  if (kid) s.kids.insert(kidsOf(std::move(kid)));
  return s;
}

// n nodes, node k labelled k % 256 and holding node k + 1.
template <class T, class Make>
T chain(std::size_t n, Make make) {
  T t = make(static_cast<std::uint8_t>((n - 1) % 256), std::nullopt);
  for (std::size_t k = n - 1; k-- > 0;) t = make(static_cast<std::uint8_t>(k % 256), std::move(t));
  return t;
}
// The bytes of such a chain: each node's label, then `link` when a node follows, `end` otherwise.
Bytes chainBytes(std::size_t n, const Bytes& link, const Bytes& end) {
  Bytes out(n * (1 + link.size()) - link.size() + end.size());
  std::uint8_t* p = out.data();
  for (std::size_t k = 0; k < n; ++k) {
    *p++ = static_cast<std::uint8_t>(k % 256);
    const Bytes& tail = k + 1 < n ? link : end;
    std::copy(tail.begin(), tail.end(), p);
    p += tail.size();
  }
  return out;
}
Bytes treeChainBytes(std::size_t n) { return chainBytes(n, count(1), count(0)); }

template <class T>
Bytes encodeCounting(const T& t) {
  gCopies = 0;
  return bytesOf(binary::encode(t));
}

// Runs f on a thread with a stack of `size` bytes and exits with 0 when it answers true.
[[noreturn]] void exitOnStack(std::size_t size, bool (*f)()) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size);
  pthread_t th;
  static bool ok = false;
  pthread_create(
      &th, &attr,
      [](void* g) -> void* {
        ok = reinterpret_cast<bool (*)()>(g)();
        return nullptr;
      },
      reinterpret_cast<void*>(f));
  pthread_join(th, nullptr);
  std::_Exit(ok ? 0 : 1);
}

TEST(DeepEncoding, NestedContainersInLinearWork) {
  // Shallow enough for the records' own copies and destructors, which recurse.
  constexpr std::size_t kDepth = 500;
  struct Case {
    const char* what;
    std::function<Bytes()> encode;  // counts the label copies made while encoding
    Bytes expected;
    std::size_t nodes;
  };
  std::vector<CTree> arms;
  for (int a = 0; a < 4; ++a) arms.push_back(chain<CTree>(kDepth / 4, makeTree));
  Bytes broom = cat({{7}, count(4)});
  for (int a = 0; a < 4; ++a) {
    const Bytes arm = treeChainBytes(kDepth / 4);
    broom.insert(broom.end(), arm.begin(), arm.end());
  }
  const std::vector<Case> cases = {
      {"tree chain", [] { return encodeCounting(chain<CTree>(kDepth, makeTree)); }, treeChainBytes(kDepth), kDepth},
      {"tree of chains", [&] { return encodeCounting(CTree(Label(7), arms)); }, broom, kDepth + 1},
      {"records in lists", [] { return encodeCounting(chain<VNode>(kDepth, makeVNode)); }, treeChainBytes(kDepth),
       kDepth},
      {"lists in a deque", [] { return encodeCounting(chain<DNode>(kDepth, makeDNode)); },
       chainBytes(kDepth, cat({count(1), count(1)}), count(0)), kDepth},
      {"lists in a map", [] { return encodeCounting(chain<MNode>(kDepth, makeMNode)); },
       chainBytes(kDepth, cat({count(1), {9}, count(1)}), count(0)), kDepth},
      {"lists in a set", [] { return encodeCounting(chain<SNode>(kDepth, makeSNode)); },
       chainBytes(kDepth, cat({count(1), count(1)}), count(0)), kDepth},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.encode(), c.expected) << c.what;
    // One copy of the value, kept for the output, is all a linear writer needs.
    EXPECT_LE(gCopies, 2 * c.nodes) << c.what;
  }
}

TEST(DeepEncoding, DeepChainsOnASmallStack) {
  // A quadratic writer would exhaust the machine's memory below.
  encodeCounting(chain<CTree>(200, makeTree));
  ASSERT_LE(gCopies, 400u);
  // A stack that grows with the depth shows as a crash, so each run is a child process; the
  // alarm bounds it. The children exit without freeing their trees.
  EXPECT_EXIT(
      {
        alarm(120);
        exitOnStack(8u << 20, [] {
          // Labels written straight into bytes: a million deep on the usual stack.
          using T = base::Tree<std::uint8_t>;
          constexpr std::size_t kDeep = 1000000;
          const T* t =
              new T(chain<T>(kDeep, [](std::uint8_t v, std::optional<T> kid) { return T(v, kidsOf(std::move(kid))); }));
          return bytesOf(binary::encode(*t)) == treeChainBytes(kDeep);
        });
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        alarm(120);
        exitOnStack(1u << 20, [] {
          // Labels written by their own put, one builder a node: 20,000 deep on a 1 MiB stack.
          constexpr std::size_t kDeep = 20000;
          const CTree* t = new CTree(chain<CTree>(kDeep, makeTree));
          return bytesOf(binary::encode(*t)) == treeChainBytes(kDeep);
        });
      },
      testing::ExitedWithCode(0), "");
}

// Labels written straight into bytes ask for the room their put asks for (a character for 4
// bytes, whatever its length), and each count for its own 8: the output is cut into chunks where
// the put of each label and count one after another would cut it.
TEST(DeepEncoding, TreesAreCutWherePutByPutWouldCut) {
  using C = base::Tree<char32_t>;
  C t(U'\u20AC');
  for (int k = 0; k < 5000; ++k) {
    std::vector<C> kids;
    kids.push_back(std::move(t));
    kids.emplace_back(U'\u00E9');
    t = C(k % 3 ? U'a' : U'\U0001F600', std::move(kids));
  }
  std::vector<binary::Builder> parts;
  std::vector<const C*> todo{&t};
  while (!todo.empty()) {
    const C* n = todo.back();
    todo.pop_back();
    parts.push_back(binary::Binary<char32_t>::put(n->rootLabel).builder());
    parts.push_back(binary::builder::putInt64be(static_cast<std::int64_t>(n->subForest.size())));
    for (auto c = n->subForest.rbegin(); c != n->subForest.rend(); ++c) todo.push_back(&*c);
  }
  const std::vector<Bytes> expected = chunksOf(binary::Put(binary::builder::mconcat(parts)));
  ASSERT_GT(expected.size(), 2u);
  EXPECT_EQ(chunksOf(binary::put(t)), expected);
}

}  // namespace
