// The reflection records of the library's types and interfaces, made once on first use.
#include "mutcell/mutcell.hpp"

namespace mutcell {
namespace {
base::TyCon named(const char* name, int arity) { return base::typeConstructor("mutcell", "Data.Mutcell", name, arity); }
}  // namespace

namespace detail {
const base::TyCon& mutcellTyCon() {
  static const base::TyCon c = named("Mutcell", 1);
  return c;
}
const base::TyCon& settableMutcellTyCon() {
  static const base::TyCon c = named("SettableMutcell", 1);
  return c;
}
}  // namespace detail

const base::TyCon& hasGetterTyCon() {
  static const base::TyCon c = named("HasGetter", 2);
  return c;
}
const base::TyCon& hasSetterTyCon() {
  static const base::TyCon c = named("HasSetter", 2);
  return c;
}
const base::TyCon& hasUpdateTyCon() {
  static const base::TyCon c = named("HasUpdate", 3);
  return c;
}

template struct HasGetter<rt::IORef<int>>;
template struct HasSetter<rt::IORef<int>, int>;
}  // namespace mutcell
