// Test support: replaces the process's argument vector.
#pragma once

#include <string>
#include <vector>

#include "skelvane/flag/flag.h"

namespace skelvane::sdk::testing {

// The option set copies the texts, so the vector may go away afterwards.
inline void setArgs(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  flag::setProcessArgs(static_cast<int>(args.size()), argv.data());
}

}  // namespace skelvane::sdk::testing
