/*
 * Writes runtime representations, kinds, type constructors and type representations as
 * prefix-ordered bytes and reads them back. The builders recurse through the variants and put a
 * tag before the fields; the readers branch on that tag, so tag numbers and field order must agree
 * on both sides. Constructors and kinds contain each other, which makes their builders and readers
 * mutually recursive. The recursive readers carry a nesting depth, which the public entry points
 * start at 0. A type application read from the wire is put together only after its kinds have been
 * checked.
 */
#include "binary/instances/typerep.hpp"
// With the common instances declared extern, this file uses the copies instances_*.cpp export
// rather than building hidden ones of its own.
#include "binary/binary.hpp"

#include "base/exception.hpp"
#include "base/utf8.hpp"

namespace binary {

namespace {
// Nesting deeper than this in a stored kind or representation is refused rather than followed:
// every nested form costs the reader, the kind checks and the display a level of stack.
constexpr int kMaxNesting = 256;
const std::string& tooDeep() {
  static const std::string m = "Vexil.MQ.Binary: type representation nested too deeply";
  return m;
}

Builder byte(std::uint8_t b) { return builder::singleton(b); }
Builder str(const std::u32string& s) { return Binary<std::u32string>::put(s).builder(); }
Builder int64(std::int64_t n) { return builder::putInt64be(n); }

template <class T, class F>
Builder counted(const std::vector<T>& xs, F each) {
  // The count goes out as eight big-endian bytes ahead of the elements, to match readers that take
  // getInt and then hand the number to getElements.
  Builder b = int64(static_cast<std::int64_t>(xs.size()));
  for (const T& x : xs) b = append(b, each(x));
  return b;
}

// Wire tags of the variants without fields, in the variants' declaration order (IntRep first).
constexpr std::uint8_t kPlainTags[13] = {5, 12, 14, 16, 7, 6, 13, 15, 17, 8, 9, 10, 11};

Builder runtimeRepBuilder(const RuntimeRep& r) {
  return std::visit(
      [&r](const auto& x) -> Builder {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, base::runtime_rep::VecRep>) {
          const std::uint8_t head[2] = {0, x.count.position()};
          return append(Builder::fromBytes(head, 2), byte(x.elem.position()));
        } else if constexpr (std::is_same_v<X, base::runtime_rep::TupleRep> ||
                             std::is_same_v<X, base::runtime_rep::SumRep>) {
          return append(byte(std::is_same_v<X, base::runtime_rep::TupleRep> ? 1 : 2),
                        counted(x.reps, [](const RuntimeRep& e) { return runtimeRepBuilder(e); }));
        } else if constexpr (std::is_same_v<X, base::runtime_rep::BoxedRep>) {
          return byte(x.levity == base::Levity::Lifted ? 3 : 4);
        } else {
          // The subtraction relies on the four alternatives with fields coming first in the
          // variant, so index 4, IntRep, maps to entry 0. Index 5 maps to kPlainTags[1] = 12,
          // which the reader looks up as plainByTag()[12 - 5], entry 7, Int8Rep. Reordering the
          // variant would change the tags written unless the table follows.
          return byte(kPlainTags[r.v.index() - 4]);
        }
      },
      r.v);
}

// The inverse of kPlainTags: entry i belongs to tag i + 5, so this order follows the wire tags and
// not the variant's declaration order.
const std::vector<RuntimeRep>& plainByTag() {
  using namespace base::runtime_rep;
  // Tags 5 to 17.
  static const std::vector<RuntimeRep> reps = {IntRep{},    WordRep{},   Int64Rep{}, Word64Rep{}, AddrRep{},
                                               FloatRep{},  DoubleRep{}, Int8Rep{},  Word8Rep{},  Int16Rep{},
                                               Word16Rep{}, Int32Rep{},  Word32Rep{}};
  return reps;
}

template <class A>
Get<A> failWith(const std::string& msg) {
  return internal::fail<A>(msg);
}

// Depth 256 is still read and 257 is refused, before its tag byte is taken. The recursive call
// sits inside the continuations, so a nested reader is built only once the input asks for one.
Get<RuntimeRep> runtimeRepReader(int depth) {
  if (depth > kMaxNesting) return failWith<RuntimeRep>(tooDeep());
  return internal::bind(getWord8(), [depth](std::uint8_t tag) -> Get<RuntimeRep> {
    // Tags past the table are refused here, so the default case indexes plainByTag with 0 to 12
    // only.
    if (tag >= 18) return failWith<RuntimeRep>("Vexil.MQ.Binary.putRuntimeRep: invalid tag");
    switch (tag) {
      case 0:
        return internal::liftA2(
            [](std::uint8_t c, VecElem e) {
              return RuntimeRep(base::runtime_rep::VecRep{VecCount::fromPosition(c), e});
            },
            getWord8(), Binary<VecElem>::get());
      case 1:
      case 2:
        return internal::bind(getInt(), [depth, tag](std::int64_t n) {
          return internal::fmap(
              [tag](std::vector<RuntimeRep> xs) {
                return tag == 1 ? RuntimeRep(base::runtime_rep::TupleRep{std::move(xs)})
                                : RuntimeRep(base::runtime_rep::SumRep{std::move(xs)});
              },
              getElements<RuntimeRep>(n, runtimeRepReader(depth + 1)));
        });
      case 3:
      case 4:
        return Get<RuntimeRep>::pure(
            RuntimeRep(base::runtime_rep::BoxedRep{tag == 3 ? base::Levity::Lifted : base::Levity::Unlifted}));
      default:
        return Get<RuntimeRep>::pure(plainByTag()[tag - 5]);
    }
  });
}

// ---- kinds and constructors ------------------------------------------------------------------------------
Builder kindRepBuilder(const KindRep& k);

// The order on the wire is package, module, name, kind-argument count, kind, as tyConReader takes
// them. No tag comes first; callers that need one write it themselves.
Builder tyConBuilder(const TyCon& c) {
  return append(append(append(str(base::tyConPackage(c)), str(base::tyConModule(c))), str(base::tyConName(c))),
                append(int64(base::tyConKindArgs(c)), kindRepBuilder(base::tyConKindRep(c))));
}

Builder typeLitBuilder(TypeLitSort s, const std::u32string& text) {
  return append(append(byte(5), byte(static_cast<std::uint8_t>(s))), str(text));
}

Builder kindRepBuilder(const KindRep& k) {
  using namespace base::kind_rep;
  return std::visit(
      [](const auto& x) -> Builder {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, KindRepTyConApp>) {
          return append(append(byte(0), tyConBuilder(x.tycon)),
                        counted(x.args, [](const KindRep& a) { return kindRepBuilder(a); }));
        } else if constexpr (std::is_same_v<X, KindRepVar>) {
          std::uint8_t b[9] = {1};
          detail::storeBE(b + 1, x.index);
          return Builder::fromBytes(b, 9);
        } else if constexpr (std::is_same_v<X, KindRepApp>) {
          return append(append(byte(2), kindRepBuilder(x.fun)), kindRepBuilder(x.arg));
        } else if constexpr (std::is_same_v<X, KindRepFun>) {
          return append(append(byte(3), kindRepBuilder(x.arg)), kindRepBuilder(x.result));
        } else if constexpr (std::is_same_v<X, KindRepTYPE>) {
          return append(byte(4), runtimeRepBuilder(x.rep));
        } else if constexpr (std::is_same_v<X, KindRepTypeLitS>) {
          // Both literal forms share tag 5 and the same layout, this one after conversion from
          // UTF-8. The reader therefore cannot tell them apart and yields KindRepTypeLitD for
          // either.
          return typeLitBuilder(x.sort, base::fromUtf8(x.utf8));
        } else {
          return typeLitBuilder(x.sort, x.text);
        }
      },
      k.node().v);
}

Get<KindRep> kindRepReader(int depth);

// The three names, then the rest of a constructor from its kind-argument count and kind.
template <class K>
auto withNames(K k) {
  // One string reader serves all three names. The binds nest because k returns a further reader,
  // and the lambdas capture by value since they may run after the enclosing call has returned.
  const Get<std::u32string> s = Binary<std::u32string>::get();
  return internal::bind(s, [s, k](std::u32string pkg) {
    return internal::bind(s, [s, k, pkg](std::u32string mod) {
      return internal::bind(s, [k, pkg, mod](std::u32string name) { return k(pkg, mod, name); });
    });
  });
}

// Has no depth test of its own: the kind is read at depth + 1 and kindRepReader does the test. A
// constructor at depth 256 is therefore refused when its kind is reached.
Get<TyCon> tyConReader(int depth) {
  return withNames([depth](std::u32string pkg, std::u32string mod, std::u32string name) {
    return internal::bind(getInt(), [depth, pkg, mod, name](std::int64_t kindArgs) {
      return internal::fmap(
          [pkg, mod, name, kindArgs](KindRep k) { return base::mkTyCon(pkg, mod, name, kindArgs, std::move(k)); },
          kindRepReader(depth + 1));
    });
  });
}

Get<KindRep> kindRepReader(int depth) {
  using namespace base::kind_rep;
  if (depth > kMaxNesting) return failWith<KindRep>(tooDeep());
  return internal::bind(getWord8(), [depth](std::uint8_t tag) -> Get<KindRep> {
    switch (tag) {
      case 0:
        // The constructor is read at this same depth, as it adds a level for its own kind; the
        // arguments go one deeper. A chain through constructor kinds thus counts towards the limit
        // too.
        return internal::bind(tyConReader(depth), [depth](TyCon c) {
          return internal::bind(getInt(), [depth, c](std::int64_t n) {
            return internal::fmap(
                [c](std::vector<KindRep> args) {
                  return KindRep(KindRepTyConApp{c, std::move(args)});
                },
                getElements<KindRep>(n, kindRepReader(depth + 1)));
          });
        });
      case 1:
        return internal::fmap([](std::int64_t i) { return KindRep(KindRepVar{i}); }, getInt());
      case 2:
      case 3:
        // Tag 2 holds function then argument, tag 3 argument then result, so a is the first field
        // of either node.
        return internal::bind(kindRepReader(depth + 1), [depth, tag](KindRep a) {
          return internal::fmap(
              [tag, a](KindRep b) {
                return tag == 2 ? KindRep(KindRepApp{a, std::move(b)}) : KindRep(KindRepFun{a, std::move(b)});
              },
              kindRepReader(depth + 1));
        });
      case 4:
        // The representation continues the same depth count rather than starting again at 0, so
        // one limit covers kinds and the representations inside them.
        return internal::fmap([](RuntimeRep r) { return KindRep(KindRepTYPE{std::move(r)}); },
                              runtimeRepReader(depth + 1));
      case 5:
        return internal::liftA2(
            [](TypeLitSort s, std::u32string t) {
              return KindRep(KindRepTypeLitD{s, std::move(t)});
            },
            Binary<TypeLitSort>::get(), Binary<std::u32string>::get());
      default:
        return failWith<KindRep>("Vexil.MQ.Binary.putKindRep: invalid tag");
    }
  });
}

// ---- type representations -------------------------------------------------------------------------------
Builder typeRepBuilder(const SomeTypeRep& r) {
  // Checked before the split, so this type is one zero byte wherever it occurs, even deep in an
  // application. The reader turns that byte into base::typeRepType() with no constructor to
  // rebuild.
  if (r.fingerprint() == base::fpTYPELiftedRep()) return byte(0);
  return std::visit(
      [](const auto& x) -> Builder {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, base::TrCon>) {
          return append(append(byte(1), tyConBuilder(x.tycon)),
                        counted(x.kindArgs, [](const SomeTypeRep& a) { return typeRepBuilder(a); }));
        } else {
          // The function part goes first, so f applied to a and then b nests to the left: tag 2,
          // tag 2, f, a, b.
          return append(append(byte(2), typeRepBuilder(x.fun)), typeRepBuilder(x.arg));
        }
      },
      base::splitApp(r));
}

std::string render(const SomeTypeRep& r) { return base::showTypeable(0, r); }

// The application f x once its kinds are checked, or the message of the first check that fails.
base::Either<std::string, SomeTypeRep> checkedApp(const SomeTypeRep& f, const SomeTypeRep& x) {
  static const std::string prefix = "Vexil.MQ.Binary.getSomeTypeRep: ";
  try {
    // Gives the argument and result kinds of f, or nothing when its kind is not an arrow. For f of
    // kind Type -> Type, arg is Type: an x of kind Type passes, while f applied to itself is
    // refused as a kind mismatch.
    auto fk = base::splitFunTy(f.kind());
    if (!fk)
      return base::Left(prefix + "Applied non-arrow type\n    Applied type: " + render(f) +
                        "\n    To argument:  " + render(x) + "\n");
    const SomeTypeRep& arg = fk->first;
    // When x is the lifted TYPE itself, only the two fingerprints are compared and x.kind() is not
    // asked for; any other x has its kind compared with the expected one.
    const bool argOk =
        x.fingerprint() == base::fpTYPELiftedRep() ? arg.fingerprint() == base::fpTYPELiftedRep() : arg == x.kind();
    if (!argOk)
      return base::Left(prefix + "Kind mismatch\n    Found argument of kind:      " + render(x.kind()) +
                        "\n    Where the constructor:       " + render(f) +
                        "\n    Expects an argument of kind: " + render(arg) + "\n");
    if (!(fk->second.kind() == base::typeRepType())) return base::Left(prefix + "Kind mismatch\n");
  } catch (const base::Exception& e) {
    // A kind that cannot be formed (an unbound kind variable, say) fails the read instead of
    // escaping from the decoder.
    return base::Left(std::string(e.what()));
  }
  return base::Right(base::mkTrAppChecked(f, x));
}

Get<SomeTypeRep> typeRepReader(int depth) {
  if (depth > kMaxNesting) return failWith<SomeTypeRep>(tooDeep());
  return internal::bind(getWord8(), [depth](std::uint8_t tag) -> Get<SomeTypeRep> {
    switch (tag) {
      case 0:
        return Get<SomeTypeRep>::pure(base::typeRepType());
      case 1:
        return internal::bind(tyConReader(depth), [depth](TyCon c) {
          return internal::bind(getInt(), [depth, c](std::int64_t n) {
            return internal::fmap([c](std::vector<SomeTypeRep> ks) { return base::mkTrCon(c, std::move(ks)); },
                                  getElements<SomeTypeRep>(n, typeRepReader(depth + 1)));
          });
        });
      case 2:
        return internal::bind(typeRepReader(depth + 1), [depth](SomeTypeRep f) {
          // A bind and not an fmap, because the kind check can turn the pair into a failure. Inner
          // applications finish first, so an f that is itself an application has already passed
          // its own check.
          return internal::bind(typeRepReader(depth + 1), [f](SomeTypeRep x) -> Get<SomeTypeRep> {
            auto app = checkedApp(f, x);
            if (app.isLeft()) return failWith<SomeTypeRep>(app.left());
            return Get<SomeTypeRep>::pure(app.right());
          });
        });
      default:
        return failWith<SomeTypeRep>("Vexil.MQ.Binary.getSomeTypeRep: Invalid SomeTypeRep\n");
    }
  });
}
}  // namespace

// ---- the instances ---------------------------------------------------------------------------------------
Put Binary<Fingerprint>::put(const Fingerprint& f) {
  std::uint8_t b[16];
  detail::storeBE(b, f.first);
  detail::storeBE(b + 8, f.second);
  return Put(Builder::fromBytes(b, 16));
}
Get<Fingerprint> Binary<Fingerprint>::get() {
  return internal::liftA2(
      [](std::uint64_t a, std::uint64_t b) {
        return Fingerprint{a, b};
      },
      getWord64be(), getWord64be());
}

Put Binary<VecCount>::put(const VecCount& c) { return putWord8(c.position()); }
Get<VecCount> Binary<VecCount>::get() {
  return internal::fmap([](std::uint8_t b) { return VecCount::fromPosition(b); }, getWord8());
}
Put Binary<VecElem>::put(const VecElem& e) { return putWord8(e.position()); }
Get<VecElem> Binary<VecElem>::get() {
  return internal::fmap([](std::uint8_t b) { return VecElem::fromPosition(b); }, getWord8());
}

Put Binary<TypeLitSort>::put(TypeLitSort s) { return putWord8(static_cast<std::uint8_t>(s)); }
Get<TypeLitSort> Binary<TypeLitSort>::get() {
  return internal::bind(getWord8(), [](std::uint8_t b) -> Get<TypeLitSort> {
    // Bounds the byte before the cast, so only 0, 1 and 2 become a sort. kindRepReader relies on
    // this for tag 5, where typeLitBuilder writes the sort byte directly.
    if (b > 2) return failWith<TypeLitSort>("Vexil.MQ.Binary.putTypeLitSort: invalid tag");
    return Get<TypeLitSort>::pure(static_cast<TypeLitSort>(b));
  });
}

Put Binary<RuntimeRep>::put(const RuntimeRep& r) { return Put(runtimeRepBuilder(r)); }
// A read started here has its own depth count, so the nesting limit applies per value and not to
// the whole input.
Get<RuntimeRep> Binary<RuntimeRep>::get() { return runtimeRepReader(0); }

Put Binary<KindRep>::put(const KindRep& k) { return Put(kindRepBuilder(k)); }
Get<KindRep> Binary<KindRep>::get() { return kindRepReader(0); }

Put Binary<TyCon>::put(const TyCon& c) { return Put(tyConBuilder(c)); }
Get<TyCon> Binary<TyCon>::get() { return tyConReader(0); }

Put putTypeRep(const SomeTypeRep& r) { return Put(typeRepBuilder(r)); }
Get<SomeTypeRep> getSomeTypeRep() { return typeRepReader(0); }

namespace detail {
// Only builds the text; raising the failure is left to the caller.
std::string typeMismatch(const SomeTypeRep& got, const SomeTypeRep& expected) {
  return "Vexil.MQ.Binary: Type mismatch\n    Deserialized type: " + render(got) +
         "\n    Expected type:     " + render(expected) + "\n";
}
}  // namespace detail

}  // namespace binary
