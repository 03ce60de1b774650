// The resources each program is built with: the version of the build, its title and file
// name, the execution level its manifest asks for, and the icon in both sizes.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/testing/case_name.h"
#include "installer/core/messages.h"
#include "switcher/core/messages.h"

namespace {

using files::test_support::PrintTo;

struct ProgramCase {
    const char* name;
    const wchar_t* module;  // the module built with the program's resources
    std::string_view title;
    const char* fileName;
    // Both programs write under Program Files in a default installation.
    const char* executionLevel;
};

// The folder this test program was started from, where the resource modules are built too.
std::filesystem::path ownFolder() {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return std::filesystem::path(path).parent_path();
}

class ProgramResources : public ::testing::TestWithParam<ProgramCase> {
  protected:
    void SetUp() override {
        m_path = ownFolder() / GetParam().module;
        m_module = ::LoadLibraryExW(m_path.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr) << "cannot load " << m_path << ", error " << ::GetLastError();
    }
    void TearDown() override {
        if (m_module != nullptr) {
            ::FreeLibrary(m_module);
        }
    }

    // The bytes of one resource, empty when there is none.
    std::string resource(const wchar_t* type, WORD id) const {
        const HRSRC found = ::FindResourceW(m_module, MAKEINTRESOURCEW(id), type);
        if (found == nullptr) {
            return {};
        }
        const HGLOBAL loaded = ::LoadResource(m_module, found);
        const auto* bytes = static_cast<const char*>(::LockResource(loaded));
        return std::string(bytes, ::SizeofResource(m_module, found));
    }

    std::vector<char> versionInfo() const {
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(m_path.c_str(), &ignored);
        std::vector<char> info(size);
        if (size == 0 || !::GetFileVersionInfoW(m_path.c_str(), 0, size, info.data())) {
            info.clear();
        }
        return info;
    }

    static std::string versionString(std::vector<char>& info, const wchar_t* key) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904E4\\") + key;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value),
                              &length) ||
            value == nullptr) {
            return "<none>";
        }
        std::string text;
        for (UINT i = 0; i < length && value[i] != L'\0'; ++i) {
            text += static_cast<char>(value[i]);
        }
        return text;
    }

    std::filesystem::path m_path;
    HMODULE m_module = nullptr;
};

TEST_P(ProgramResources, CarryTheVersionOfTheBuild) {
    std::vector<char> info = versionInfo();
    ASSERT_FALSE(info.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);

    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    ASSERT_EQ(std::sscanf(KORDEX_EXPECTED_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(versionString(info, L"FileVersion"), KORDEX_EXPECTED_VERSION);
    EXPECT_EQ(versionString(info, L"ProductVersion"), KORDEX_EXPECTED_VERSION);
}

TEST_P(ProgramResources, NameTheProgramAndItsFile) {
    std::vector<char> info = versionInfo();
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(versionString(info, L"FileDescription"), GetParam().title);
    EXPECT_EQ(versionString(info, L"OriginalFilename"), GetParam().fileName);
    EXPECT_EQ(versionString(info, L"ProductName"), "kordex");
}

TEST_P(ProgramResources, ManifestAsksForItsExecutionLevel) {
    const std::string manifest = resource(MAKEINTRESOURCEW(24), 1);  // RT_MANIFEST
    ASSERT_FALSE(manifest.empty());
    const std::string level =
        std::string("<requestedExecutionLevel level=\"") + GetParam().executionLevel + "\"";
    EXPECT_NE(manifest.find(level), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos) << manifest;
    // Exactly one execution level.
    EXPECT_EQ(manifest.find("requestedExecutionLevel", manifest.find(level) + level.size()),
              std::string::npos)
        << manifest;
}

TEST_P(ProgramResources, HoldTheIconInBothSizes) {
    // The icon group: a 6-byte header whose third word counts the images, then 14 bytes per
    // image, the first byte its width.
    const std::string group = resource(MAKEINTRESOURCEW(14), 1);  // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u);
    const auto count = static_cast<std::size_t>(static_cast<unsigned char>(group[4]) |
                                                (static_cast<unsigned char>(group[5]) << 8));
    ASSERT_EQ(group.size(), 6 + 14 * count);
    std::set<int> widths;
    for (std::size_t i = 0; i < count; ++i) {
        widths.insert(static_cast<unsigned char>(group[6 + 14 * i]));
    }
    EXPECT_EQ(widths, (std::set<int>{16, 32}));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramResources,
    ::testing::Values(ProgramCase{"Switcher", L"kordex_resources.dll", switcher::messages::kTitle,
                                  "kordex.exe", "asInvoker"},
                      ProgramCase{"Installer", L"setup_resources.dll", installer::messages::kTitle,
                                  "setup.exe", "requireAdministrator"}),
    files::test_support::CaseName());

}  // namespace
