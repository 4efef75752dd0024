/*
 * Prepares the environment strings for a child program and the pointer array over them, which
 * points into the strings themselves and copies nothing.
 */
#include "tests/support/child_environment.h"

#include <algorithm>

extern char** environ;

namespace testing_support {

std::vector<std::string> environment_with(const std::vector<std::string>& additions) {
  // An entry without "=" counts as a name as a whole, because find() then gives npos.
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const bool replaced = std::any_of(additions.begin(), additions.end(),
                                      [&](const auto& a) { return name_of(a) == name_of(entry); });
    if (!replaced) env.push_back(entry);
  }
  // Two additions of the same name would both be kept.
  env.insert(env.end(), additions.begin(), additions.end());
  return env;
}

std::vector<char*> exec_array(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace testing_support
