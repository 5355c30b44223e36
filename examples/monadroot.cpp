// Lifting an action from the bottom of a transformer stack in one call.
#include <iostream>
#include <string>

#include "base/trans/reader.hpp"
#include "base/trans/state.hpp"
#include "monadroot/monadroot.hpp"

using App = base::StateTF<int, base::ReaderTF<std::string, rt::IOF>>;

int main() {
  rt::IO<base::Unit> hello([] {
    std::cout << "hello from the base\n";
    return base::Unit{};
  });
  auto step = monadroot::liftBase<App>(hello);
  auto [result, state] = step.runStateT(41).runReaderT("environment")();
  std::cout << "state still " << state << '\n';
}
// Output:
// hello from the base
// state still 41
