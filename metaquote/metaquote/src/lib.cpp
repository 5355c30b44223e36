// The fixed kinds, made once.
#include "metaquote/lib.hpp"

namespace metaquote {

Kind starK() {
  static const Kind k = mkType(StarT{});
  return k;
}
Kind constraintK() {
  static const Kind k = mkType(ConstraintT{});
  return k;
}

}  // namespace metaquote
