#pragma once
// What one run of a content tool gave: its exit status and what it printed.

#include <string>

namespace kel::test {

struct ProgramResult {
  int code;
  std::string out, err;
};

}  // namespace kel::test
