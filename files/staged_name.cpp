/*
 * Builds and recognises staged names by lengths counted from both ends, so a target name may
 * itself contain dots or the marker.
 */
#include "files/staged_name.h"

#include <algorithm>

#include "files/program_path.h"

namespace files::staged_name {
namespace {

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
    // The exact length is checked first, since substr() past the end would throw, and that
    // terminates a noexcept function.
    if (targetName.empty() || name.size() != prefixLength + kUniqueLength || name.front() != '.') {
        return false;
    }
    if (!equalsIgnoringCase(name.substr(1, targetName.size()), targetName) ||
        name.substr(1 + targetName.size(), kMarker.size()) != kMarker) {
        return false;
    }
    const std::string_view unique = name.substr(prefixLength);
    return std::all_of(unique.begin(), unique.end(), isLetterOrDigit);
}

std::string_view targetNameOf(std::string_view name) noexcept {
    const std::size_t ending = kMarker.size() + kUniqueLength;
    if (name.size() <= 1 + ending || name.front() != '.') {
        return {};
    }
    // With 23 characters and an ending of 8 + 6 = 14, 23 - 1 - 14 leaves 8, "init.con". The result
    // views `name`'s characters and must not outlive them.
    const std::string_view targetName = name.substr(1, name.size() - 1 - ending);
    return isStagedNameOf(targetName, name) ? targetName : std::string_view();
}

}  // namespace files::staged_name
