#pragma once

#ifdef _WIN32

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

namespace files {

// A native path on Windows: UTF-16 text with backslashes, as the W calls take it. It does what
// the file layer needs of std::filesystem::path without the C++ library's file system and
// locale code, which would make up most of each single-file program. Tests turn it into a
// std::filesystem::path where they need more.
class NativePath {
  public:
    NativePath() = default;
    // Implicit, as std::filesystem::path's.
    NativePath(std::wstring text) : m_text(std::move(text)) {}
    NativePath(const wchar_t* text) : m_text(text) {}

    const std::wstring& native() const noexcept { return m_text; }
    const std::wstring& wstring() const noexcept { return m_text; }
    const wchar_t* c_str() const noexcept { return m_text.c_str(); }
    bool empty() const noexcept { return m_text.empty(); }

    // The last component ("init.con" of "bf1942\init.con"); empty for a root alone ("C:\").
    NativePath filename() const { return NativePath(m_text.substr(filenameStart())); }
    // Everything before the last component, without the separator unless it is the root's
    // ("C:\" of "C:\Games", "bf1942" of "bf1942\init.con", nothing for "init.con").
    NativePath parent_path() const;
    bool has_parent_path() const { return !parent_path().empty(); }
    NativePath& replace_filename(const NativePath& name);
    NativePath& make_preferred();

    // Appends `component` with a separator between, unless the path is empty or ends with a
    // separator or a drive ("C:"). `component` is relative.
    NativePath& operator/=(const NativePath& component);
    friend NativePath operator/(NativePath path, const NativePath& component) {
        path /= component;
        return path;
    }
    friend bool operator==(const NativePath& a, const NativePath& b) = default;
    // By their text, as keys of a map.
    friend bool operator<(const NativePath& a, const NativePath& b) noexcept {
        return a.m_text < b.m_text;
    }

    // The path as 8-bit text in the ANSI code page (programTextOf), for messages.
    std::string string() const;
    // For tests, which compare paths with the C++ library's; implicit, so that they read alike
    // on every system.
    operator std::filesystem::path() const { return {m_text}; }

    // The length of the root: a drive ("C:"), a share ("\\server\share") or a device
    // ("\\.\NUL"), and the separator after it if there is one.
    std::size_t rootLength() const noexcept;

  private:
    std::size_t filenameStart() const noexcept;

    std::wstring m_text;
};

}  // namespace files

#else

#include <filesystem>

namespace files {

// A native path elsewhere: std::filesystem::path.
using NativePath = std::filesystem::path;

}  // namespace files

#endif
