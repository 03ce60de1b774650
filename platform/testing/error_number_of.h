#pragma once

#include <functional>

#include "platform/runtime_error.h"

namespace platform::testing {

// The run-time error number `operation` fails with, or 0 when it succeeds.
inline int errorNumberOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RuntimeError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace platform::testing
