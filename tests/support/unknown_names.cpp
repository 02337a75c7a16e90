// A test program that links this fails the test that asks a view model (or a GUI binding) for a
// control it does not have: a misspelt name is a failing test, not a write that goes nowhere.
#include <gtest/gtest.h>

#include <string>

#include "ui/view_model.hpp"

namespace {

const bool kInstalled = [] {
    korvan::ui::SetUnknownNameHandler(
        [](const std::string& name) { ADD_FAILURE() << "no control named \"" << name << "\""; });
    return true;
}();

}  // namespace
