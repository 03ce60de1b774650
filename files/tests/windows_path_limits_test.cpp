// The lengths Windows takes in a path, told without a file: the whole path as the system
// completes it from the working folder, and each name in it.
#include "files/windows_path_limits.h"

#include "files/windows_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

#include "files/testing/case_name.h"

namespace files::windows_path_limits {
namespace {

using files::test_support::PrintTo;

// Names of 200 characters at most, joined by backslashes, `length` characters in all.
std::wstring namesOfLength(std::size_t length) {
    std::wstring names;
    while (names.size() < length) {
        if (!names.empty()) {
            names += L'\\';
        }
        names += std::wstring(std::min<std::size_t>(200, length - names.size()), L'a');
    }
    return names;
}

// A path from the top of drive C: of `length` characters.
std::wstring absolutePathOfLength(std::size_t length) {
    return L"C:\\" + namesOfLength(length - 3);
}

// A path relative to the working folder that the system completes to `length` characters.
std::wstring relativePathCompletedTo(std::size_t length) {
    std::wstring folder(::GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    const std::size_t separator = folder.ends_with(L'\\') ? 0 : 1;
    return namesOfLength(length - folder.size() - separator);
}

struct LimitCase {
    const char* name;
    std::function<std::wstring()> path;
    const char* refusal;  // "" when Windows takes the path
};

class LengthRefusal : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LengthRefusal, NamesTheLimitThePathIsOver) {
    const std::optional<std::string> refusal = lengthRefusalOf(NativePath(GetParam().path()));
    EXPECT_EQ(refusal.value_or(""), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LengthRefusal,
    ::testing::Values(
        LimitCase{"ShortPath", [] { return std::wstring(L"C:\\Games\\Mods\\bf1942\\init.con"); },
                  ""},
        LimitCase{"WholePathOfTheMostCharacters", [] { return absolutePathOfLength(259); }, ""},
        LimitCase{"WholePathOfOneMore", [] { return absolutePathOfLength(260); },
                  "the path is 260 characters long, and Windows takes at most 259"},
        LimitCase{"RelativePathCompletedToOneMore", [] { return relativePathCompletedTo(260); },
                  "the path is 260 characters long, and Windows takes at most 259"},
        LimitCase{"NameOfTheMostCharacters", [] { return L"C:\\" + std::wstring(255, L'n'); }, ""},
        LimitCase{"NameOfOneMore", [] { return L"\\\\?\\C:\\" + std::wstring(256, L'n'); },
                  "the path has a name of 256 characters, and Windows takes at most 255"},
        LimitCase{"ExtendedLengthPathOfManyCharacters",
                  [] { return L"\\\\?\\C:\\" + namesOfLength(400); }, ""}),
    test_support::CaseName());

}  // namespace
}  // namespace files::windows_path_limits
