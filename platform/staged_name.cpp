#include "platform/staged_name.h"

#include "platform/program_path.h"

namespace platform::staged_name {
namespace {

// Plain ASCII ranges, so the answer does not depend on the locale.
bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string prefixFor(std::string_view targetName) {
    std::string prefix = ".";
    prefix.append(targetName);
    prefix.append(kMarker);
    return prefix;
}

bool isStagedNameOf(std::string_view targetName, std::string_view name) noexcept {
    const std::size_t prefixLength = 1 + targetName.size() + kMarker.size();
    if (targetName.empty() || name.size() != prefixLength + kUniqueLength || name.front() != '.') {
        return false;
    }
    if (!equalsIgnoringCase(name.substr(1, targetName.size()), targetName) ||
        name.substr(1 + targetName.size(), kMarker.size()) != kMarker) {
        return false;
    }
    for (const char c : name.substr(prefixLength)) {
        if (!isLetterOrDigit(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace platform::staged_name
