#pragma once
#include <gtest/gtest.h>

#include <string>

#include "base/exception.hpp"

// The message of the ErrorCall that f raises ("" when it raises none).
template <class F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (const base::ErrorCall& e) {
    return e.what();
  }
  return "";
}
