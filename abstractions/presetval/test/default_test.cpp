/*
 * Checks the value that def yields for numbers, pointers, wrappers, containers and tuples, and for
 * user types built on the generic default. The fixtures come first: structs and variants given a
 * generic representation by macro, some of which then get a Default specialisation. Types with
 * such an instance are tested through def, while Shape and Tally have none and go through gdef
 * directly. The last test works at compile time and pins down which types must have no default at
 * all.
 */
#include <gtest/gtest.h>

#include <sys/types.h>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "presetval/presetval.hpp"

namespace {

// ---------------------------------------------------------------------------
// Generic fixtures

struct Red {};
// No field names follow the string, so this constructor has nothing to fill in.
BASE_GENERIC_PRODUCT(Red, "Red")
struct Green {};
BASE_GENERIC_PRODUCT(Green, "Green")
struct Blue {
  int shade;
};
BASE_GENERIC_PRODUCT(Blue, "Blue", shade)
using Colour = std::variant<Red, Green, Blue>;

// The optional field has a default whatever it holds, so a default Config has no name rather than
// an empty one.
struct Config {
  int retries;
  std::optional<std::string> name;
};
BASE_GENERIC_RECORD(Config, "Config", retries, name)

// A sum whose first constructor has fields: they are defaulted too.
struct Sized {
  long width;
  std::vector<int> cells;
};
// Fields are listed in declaration order. Shape gets no Default specialisation below, which lets
// the tests tell having a generic representation from having an instance.
BASE_GENERIC_PRODUCT(Sized, "Sized", width, cells)
struct Unsized {};
BASE_GENERIC_PRODUCT(Unsized, "Unsized")
using Shape = std::variant<Sized, Unsized>;

// A record nesting a generic sum and a generic record, each with its own instance.
struct Panel {
  Colour colour;
  Config config;
  std::pair<bool, double> flags;
};
BASE_GENERIC_RECORD(Panel, "Panel", colour, config, flags)

struct Tally {
  // The defaults of these fields are true, 1 and a one-node tree, so simply zeroing the struct
  // would not pass the test.
  base::All all;
  base::Product<int> product;
  base::Tree<int> tree;
};
BASE_GENERIC_RECORD(Tally, "Tally", all, product, tree)

// No generic representation and no instance.
struct Opaque {
  int x;
};

}  // namespace

// Specialisations must be declared before anything instantiates Default for the same type, so they
// stand ahead of the tests. They also have to sit outside the unnamed namespace, since a template
// can only be specialised in a scope that encloses it.
template <>
struct presetval::Default<Colour> : presetval::GenericDefault<Colour> {};
template <>
struct presetval::Default<Config> : presetval::GenericDefault<Config> {};
// Panel's fields are filled through def, so this relies on the Colour and Config instances above.
template <>
struct presetval::Default<Panel> : presetval::GenericDefault<Panel> {};

namespace {

using presetval::def;
using presetval::IsDefault;

// ---------------------------------------------------------------------------
// Numbers and pointers

template <class T>
void expectZero() {
  // Many types share this one line, so the type name is added to the message to show which of them
  // failed.
  EXPECT_EQ(def<T>(), T(0)) << typeid(T).name();
}
template <class... Ts>
void expectAllZero() {
  (expectZero<Ts>(), ...);
}

TEST(DefaultNumbers, EveryIntegerAndFloatWidthIsZero) {
  // Several of these names stand for the same type on a given platform; the repeats do no harm,
  // and the list stays valid where they differ.
  expectAllZero<std::int8_t, std::int16_t, std::int32_t, std::int64_t, std::uint8_t, std::uint16_t, std::uint32_t,
                std::uint64_t, int, unsigned, long, unsigned long, long long, unsigned long long, short, unsigned short,
                float, double>();
  // The C types and the pointer-sized integers are among them.
  expectAllZero<std::sig_atomic_t, std::ptrdiff_t, std::intptr_t, std::uintptr_t, std::intmax_t, std::uintmax_t,
                std::size_t, std::clock_t, std::time_t, suseconds_t, useconds_t>();
  EXPECT_FALSE(def<bool>());
}

TEST(DefaultNumbers, ExactValuesOfTheWiderNumberTypes) {
  EXPECT_EQ(def<base::Integer>(), base::Integer(0));
  auto r = def<base::Ratio<long>>();
  // The denominator has to be 1, as zeroing both parts would give 0 over 0.
  EXPECT_EQ(r.numerator(), 0);
  EXPECT_EQ(r.denominator(), 1);
  auto ri = def<base::Rational>();
  EXPECT_EQ(ri.numerator(), base::Integer(0));
  EXPECT_EQ(ri.denominator(), base::Integer(1));
  EXPECT_EQ(def<std::complex<double>>(), std::complex<double>(0.0, 0.0));
  // Negative zero would compare equal; the sign bit must be clear.
  EXPECT_FALSE(std::signbit(def<double>()));
  // The imaginary part gets its own check because the equality above would accept a negative zero
  // there too.
  EXPECT_FALSE(std::signbit(def<std::complex<float>>().imag()));
}

// Named only inside decltype and never called, hence the attribute against an unused-function
// warning.
[[maybe_unused]] int twice(int x) { return 2 * x; }

TEST(DefaultNumbers, PointersAreNull) {
  EXPECT_EQ(def<int*>(), nullptr);
  EXPECT_EQ(def<const char*>(), nullptr);
  EXPECT_EQ(def<int (*)(int)>(), nullptr);
  // Checks the type alone: def returns exactly the function pointer type it was asked for.
  static_assert(std::is_same_v<decltype(def<decltype(&twice)>()), int (*)(int)>);
}

// ---------------------------------------------------------------------------
// Wrappers and small values

TEST(DefaultWrappers, MonoidWrappers) {
  // Sum and Product start from the neutral element of their operation, 0 and 1, which is why the
  // two differ for the same int.
  EXPECT_EQ(def<base::Sum<int>>().getSum, 0);
  EXPECT_EQ(def<base::Product<int>>().getProduct, 1);
  EXPECT_EQ(def<base::Product<double>>().getProduct, 1.0);
  EXPECT_EQ(def<base::Product<base::Integer>>().getProduct, base::Integer(1));
  EXPECT_FALSE(def<base::Any>().getAny);
  EXPECT_TRUE(def<base::All>().getAll);
  EXPECT_EQ(def<base::monoid::First<int>>().getFirst, std::nullopt);
  EXPECT_EQ(def<base::monoid::Last<int>>().getLast, std::nullopt);
  EXPECT_EQ(def<base::Dual<std::string>>().getDual, "");
  // The default is found layer by layer: Dual asks for that of Sum<int>, which is 0.
  EXPECT_EQ(def<base::Dual<base::Sum<int>>>().getDual.getSum, 0);
}

TEST(DefaultWrappers, EndoIsTheIdentity) {
  auto e = def<base::Endo<std::string>>();
  // An identity cannot be compared directly, so it is applied to sample values, the empty string
  // among them.
  for (const std::string s : {"", "x", "some text"}) EXPECT_EQ(e.appEndo(s), s);
  EXPECT_EQ(def<base::Endo<int>>().appEndo(-7), -7);
}

TEST(DefaultWrappers, SmallValuesAndComponentWrappers) {
  EXPECT_EQ(def<base::Unit>(), base::unit);
  EXPECT_EQ(def<base::Ordering>(), base::EQ);
  EXPECT_EQ(def<std::optional<int>>(), std::nullopt);
  EXPECT_EQ(def<base::Identity<int>>().runIdentity, 0);
  // Opaque has no default, but Const stores only its first parameter and so needs none from the
  // second.
  EXPECT_EQ((def<base::Const<std::string, Opaque>>().getConst), "");
  EXPECT_EQ(def<base::Identity<base::Product<int>>>().runIdentity.getProduct, 1);
}

// ---------------------------------------------------------------------------
// Containers

TEST(DefaultContainers, EmptyExceptTheTree) {
  EXPECT_TRUE(def<std::vector<int>>().empty());
  EXPECT_TRUE(def<std::u32string>().empty());
  EXPECT_TRUE(def<std::string>().empty());
  EXPECT_TRUE(def<base::LazyList<int>>().isNil());
  EXPECT_TRUE((def<std::set<int>>().empty()));
  EXPECT_TRUE((def<std::map<int, std::string>>().empty()));
  EXPECT_TRUE(def<std::deque<int>>().empty());

  auto t = def<base::Tree<int>>();
  // A tree has at least a root, so its default needs a label, taken here from int, and an empty
  // list of children.
  EXPECT_EQ(t.rootLabel, 0);
  EXPECT_TRUE(t.subForest.empty());
  auto tp = def<base::Tree<std::pair<int, std::string>>>();
  EXPECT_EQ(tp.rootLabel, std::make_pair(0, std::string()));
}

// ---------------------------------------------------------------------------
// Pairs and tuples

TEST(DefaultTuples, PairOfIntegerAndList) {
  auto p = def<std::pair<int, std::vector<int>>>();
  EXPECT_EQ(p.first, 0);
  EXPECT_TRUE(p.second.empty());
}

template <std::size_t... I>
auto tupleOfInts(std::index_sequence<I...>) -> std::tuple<decltype(I, int())...>;

TEST(DefaultTuples, ThirtyOneComponentsAllZero) {
  using T31 = decltype(tupleOfInts(std::make_index_sequence<31>{}));
  static_assert(std::tuple_size_v<T31> == 31);
  EXPECT_EQ(def<T31>(), T31{});
  // Unpacking into a vector checks each component against a literal zero, not only against another
  // tuple.
  auto components = std::apply([](auto... xs) { return std::vector<int>{xs...}; }, def<T31>());
  EXPECT_EQ(components, std::vector<int>(31, 0));
}

TEST(DefaultTuples, MixedComponentsInOrderAndSolo) {
  // Product and All sit between components with empty or false defaults, so a value placed in the
  // wrong slot would show up.
  auto t = def<std::tuple<bool, std::string, base::Product<int>, std::optional<char>, base::All>>();
  EXPECT_FALSE(std::get<0>(t));
  EXPECT_EQ(std::get<1>(t), "");
  EXPECT_EQ(std::get<2>(t).getProduct, 1);
  EXPECT_EQ(std::get<3>(t), std::nullopt);
  EXPECT_TRUE(std::get<4>(t).getAll);
  EXPECT_EQ(std::get<0>(def<std::tuple<base::Product<long>>>()).getProduct, 1);
}

// ---------------------------------------------------------------------------
// The generic default

TEST(DefaultGeneric, FirstConstructorWithDefaultedFields) {
  Colour c = def<Colour>();
  EXPECT_EQ(c.index(), 0u);  // Red

  Config cfg = def<Config>();
  EXPECT_EQ(cfg.retries, 0);
  EXPECT_EQ(cfg.name, std::nullopt);

  // The first constructor has fields: each takes its type's default.
  Shape s = presetval::gdef<Shape>();
  // This must be an assertion that stops the test, since std::get<Sized> throws when another
  // alternative is held.
  ASSERT_EQ(s.index(), 0u);
  EXPECT_EQ(std::get<Sized>(s).width, 0);
  EXPECT_TRUE(std::get<Sized>(s).cells.empty());
}

TEST(DefaultGeneric, FieldsUseTheirTypesOwnInstances) {
  Panel p = def<Panel>();
  EXPECT_EQ(p.colour.index(), 0u);
  EXPECT_EQ(p.config.retries, 0);
  EXPECT_EQ(p.config.name, std::nullopt);
  // The pair has no generic registration here; its own instance supplies false and 0.0.
  EXPECT_EQ(p.flags, std::make_pair(false, 0.0));
  // Fields whose default is not value-initialisation.
  Tally t = presetval::gdef<Tally>();
  EXPECT_TRUE(t.all.getAll);
  EXPECT_EQ(t.product.getProduct, 1);
  EXPECT_EQ(t.tree.rootLabel, 0);
}

// ---------------------------------------------------------------------------
// What has no default

TEST(DefaultMissing, RejectedAtCompileTime) {
  // Character types are integral, yet the numeric instance leaves them out on purpose.
  static_assert(!IsDefault<char>);
  static_assert(!IsDefault<char32_t>);
  static_assert(!IsDefault<Opaque>);
  // One component without a default is enough to remove the instance of the whole pair, and the
  // same goes for the tuple, Tree and Identity below.
  static_assert(!IsDefault<std::pair<int, Opaque>>);
  static_assert(!IsDefault<std::tuple<int, Opaque, int>>);
  static_assert(!IsDefault<base::Tree<Opaque>>);
  static_assert(!IsDefault<base::Identity<Opaque>>);
  static_assert(!IsDefault<Shape>);                 // generic, but no instance was declared
  static_assert(IsDefault<std::optional<Opaque>>);  // absent needs nothing of Opaque
  // An empty vector holds no element, so the element type needs no default.
  static_assert(IsDefault<std::vector<Opaque>>);
  SUCCEED();
}

}  // namespace
