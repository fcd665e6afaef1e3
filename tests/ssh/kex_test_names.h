#pragma once
// What the key-exchange matrix tests share: every name of an algorithm
// group in table order, and test-case names made from algorithm names.

#include <cctype>
#include <string>
#include <vector>

#include "ssh/algorithms/ssh2_algorithm_names.h"

namespace qvn::test {

inline std::vector<std::string> AlgorithmGroupNames(int group) {
  std::vector<std::string> names;
  for (int i = 0; const char* name = GetAlgorithmName(i, group); ++i) names.push_back(name);
  return names;
}

// Letters and digits stay, anything else becomes '_'.
inline std::string TestCaseName(std::string text) {
  for (char& ch : text)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return text;
}

}  // namespace qvn::test
