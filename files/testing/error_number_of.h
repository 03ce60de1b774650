#pragma once

#include <functional>
#include <optional>

#include "files/file_system.h"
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

// The LinkRefusal `operation` fails with, or nothing when it fails otherwise or not at all.
inline std::optional<LinkRefusal> linkRefusalOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const LinkRefusal& refusal) {
        return refusal;
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace files::test_support
