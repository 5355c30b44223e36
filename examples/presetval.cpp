// Default values: of library types, and of a record through its generic form.
#include <iostream>
#include <string>
#include <utility>

#include "presetval/presetval.hpp"

struct Config {
  int retries;
  std::string name;
  bool verbose;
};
BASE_GENERIC_RECORD(Config, "Config", retries, name, verbose)
template <>
struct presetval::Default<Config> : presetval::GenericDefault<Config> {};

int main() {
  const auto pair = presetval::def<std::pair<int, std::string>>();
  const Config config = presetval::def<Config>();
  std::cout << pair.first << " [" << pair.second << "] " << config.retries << config.name.size() << config.verbose
            << '\n';
}
// Output:
// 0 [] 000
