#pragma once
// Names of the syntax tree: an occurrence name with its flavour, which says how the name binds
// (as written, qualified, fresh, or fixed to a package and module).
#include <compare>
#include <cstdint>
#include <string>
#include <variant>
#include "base/export.hpp"

#include "base/show.hpp"

namespace base::syntax {

using OccName = std::string;
using ModName = std::string;
using PkgName = std::string;

/// The name space a global name lives in.
enum class NameSpace { VarName, DataName, TcClsName };

/// Bound where it is used, as written.
struct NameS {
  friend bool operator==(const NameS&, const NameS&) = default;
};
/// Qualified by a module.
struct NameQ {
  ModName module;
  friend bool operator==(const NameQ&, const NameQ&) = default;
};
/// A fresh name, kept apart from every other by its number.
struct NameU {
  std::uint64_t unique;
  friend bool operator==(const NameU&, const NameU&) = default;
};
/// A fresh name local to one quotation.
struct NameL {
  std::uint64_t unique;
  friend bool operator==(const NameL&, const NameL&) = default;
};
/// A global name: name space, package and module.
struct NameG {
  NameSpace space;
  PkgName package;
  ModName module;
  friend bool operator==(const NameG&, const NameG&) = default;
};
using NameFlavour = std::variant<NameS, NameQ, NameU, NameL, NameG>;

/// A name: its occurrence and its flavour.
struct FAMILY_EXPORT Name {
  OccName occName;
  NameFlavour flavour;
  friend bool operator==(const Name&, const Name&) = default;
};

/// A name as written, bound where it is used.
inline Name mkName(std::string occ) { return Name{std::move(occ), NameS{}}; }
/// A fresh name with the given number.
inline Name mkNameU(std::string occ, std::uint64_t unique) { return Name{std::move(occ), NameU{unique}}; }
/// A global name in the given name space.
inline Name mkNameG(NameSpace space, std::string package, std::string module, std::string occ) {
  return Name{std::move(occ), NameG{space, std::move(package), std::move(module)}};
}
/// A global value (variable) name.
inline Name mkNameG_v(std::string package, std::string module, std::string occ) {
  return mkNameG(NameSpace::VarName, std::move(package), std::move(module), std::move(occ));
}
/// A global data-constructor name.
inline Name mkNameG_d(std::string package, std::string module, std::string occ) {
  return mkNameG(NameSpace::DataName, std::move(package), std::move(module), std::move(occ));
}
/// A global type or class name.
inline Name mkNameG_tc(std::string package, std::string module, std::string occ) {
  return mkNameG(NameSpace::TcClsName, std::move(package), std::move(module), std::move(occ));
}

/// The name as code would write it: "Mod.occ" for qualified and global names, "occ_7" for fresh
/// ones, "occ" otherwise.
FAMILY_EXPORT std::string showName(const Name& n);

}  // namespace base::syntax

template <>
struct base::Show<base::syntax::Name> {
  static void showsPrec(int, const base::syntax::Name& n, std::string& out) { out += base::syntax::showName(n); }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace base::syntax {
using base::operator<<;
}
