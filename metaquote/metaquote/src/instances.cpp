// Every explicit instantiation of the library.
#include "metaquote/lib.hpp"

namespace metaquote {

METAQUOTE_BUILDERS_OVER_Q_(template FAMILY_EXPORT)

}  // namespace metaquote
