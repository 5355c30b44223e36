// Syntax-tree builders: a class whose member is built before its context, run as a standalone
// generator, and a path resolved against the package root.
#include <iostream>

#include "metaquote/metaquote.hpp"

int main() {
  using namespace metaquote;
  using base::syntax::QF;
  const auto member = base::Monad<QF>::bind(newName<QF>("get"), [](const Name& n) {
    return pureQ(mkDec(SigD{n, mkType(VarT{mkName("a")})}));
  });
  const auto context = base::Monad<QF>::then(report(false, "context built"), pureQ(Cxt{}));
  StandaloneQuasi generator("/home/p");
  const DecP cls = classD<QF>(context, mkName("Box"), {plainTV<BndrVis>(mkName("a"))}, {}, {member}).run(generator);
  std::cout << base::show(cls) << '\n';
  std::cout << generator.reports().at(0).second << '\n';
  std::cout << makeRelativeToProject("data/x.txt").run(generator) << '\n';
  std::cout << makeRelativeToProject("/etc/data").run(generator) << '\n';
}
// Output:
// ClassD [] Box [PlainTV a BndrReq] [] [SigD get_1 (VarT a)]
// context built
// /home/p/data/x.txt
// /etc/data
