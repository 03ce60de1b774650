#pragma once

#include <functional>
#include <optional>

#include "files/runtime_error.h"

namespace files::test_support {

// The run-time error `operation` fails with, or nothing when it succeeds.
inline std::optional<RuntimeError> errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RuntimeError& error) {
        return error;
    }
    return std::nullopt;
}

// The run-time error number `operation` fails with, or 0 when it succeeds.
inline int errorNumberOf(const std::function<void()>& operation) {
    const auto error = errorOf(operation);
    return error ? error->number() : 0;
}

}  // namespace files::test_support
