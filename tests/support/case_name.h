// Names for GoogleTest's parameterised cases, from each case's own description.
#pragma once

#include <cctype>
#include <string>

// The description's letters and digits: "wrong model" names the case "wrongmodel".
inline std::string CaseName(const char* description) {
  std::string name;
  for (const char* c = description; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

// The generator INSTANTIATE_TEST_SUITE_P takes, for parameters with a `name`.
struct NamedCase {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return CaseName(info.param.name);
  }
};
