#pragma once
// The shape every fuzz target shares: run one check of tests/support/fuzz_checks.h and stop the
// run, printing what broke, when it reports a broken property.

#include <cstdio>
#include <cstdlib>
#include <string>

#define QUILLOW_FUZZ_CHECK(expr)                                              \
  do {                                                                        \
    std::string quillow_broken_ = (expr);                                     \
    if (!quillow_broken_.empty()) {                                           \
      std::fprintf(stderr, "broken property: %s\n", quillow_broken_.c_str()); \
      std::abort();                                                           \
    }                                                                         \
  } while (0)
