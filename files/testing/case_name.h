#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace files::test_support {

// Names each row of a parameterised test after its `name` field.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
        return row.param.name;
    }
};

// Prints a row as its name in test output. Brought into a test's namespace with
// `using files::test_support::PrintTo;` so that GoogleTest finds it.
template <typename Case>
requires requires(const Case& row) {
    row.name;
}
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

}  // namespace files::test_support
