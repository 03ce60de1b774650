#include "files/windows_path_limits.h"

#include "files/windows_api.h"

#include <algorithm>
#include <string_view>

namespace files::windows_path_limits {
namespace {

// `native` as the system completes it from the working folder (or a drive's current folder),
// the way a W call does before the path's length counts; empty when it cannot be completed.
std::wstring wholePathOf(const NativePath& native) {
    std::wstring whole(kMaxPathLength + 1, L'\0');
    DWORD length =
        ::GetFullPathNameW(native.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
    if (length >= whole.size()) {
        // Too long for the buffer: `length` is the size it needs, with the NUL.
        whole.assign(length, L'\0');
        length = ::GetFullPathNameW(native.c_str(), static_cast<DWORD>(whole.size()), whole.data(),
                                    nullptr);
        if (length >= whole.size()) {
            return {};
        }
    }
    whole.resize(length);
    return whole;
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

std::size_t longestNameIn(std::wstring_view path) {
    std::size_t longest = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return longest;
}

}  // namespace

std::optional<std::string> lengthRefusalOf(const NativePath& native) {
    const std::wstring whole = wholePathOf(native);
    const std::wstring_view path = whole.empty() ? std::wstring_view(native.native()) : whole;
    if (const std::size_t name = longestNameIn(path); name > kMaxNameLength) {
        return "the path has a name of " + std::to_string(name) +
               " characters, and Windows takes at most " + std::to_string(kMaxNameLength);
    }
    const bool extendedLength = path.starts_with(L"\\\\?\\");
    if (!extendedLength && path.size() > kMaxPathLength) {
        return "the path is " + std::to_string(path.size()) +
               " characters long, and Windows takes at most " + std::to_string(kMaxPathLength);
    }
    return std::nullopt;
}

}  // namespace files::windows_path_limits
