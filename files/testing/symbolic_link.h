#pragma once

#include <filesystem>

namespace files::test_support {

// A symbolic link made for a test at `link`, to the existing file or folder `target` (an
// absolute path), and removed again, the link itself and never what it leads to, when the
// object goes: symlink() on POSIX systems. On Windows a symbolic link where the process may make
// one; under Wine, whose CreateSymbolicLinkW makes nothing, a link of the host's file system,
// which Wine shows to its programs as the link it is (a folder's with
// FILE_ATTRIBUTE_REPARSE_POINT), made and removed by the host's ln and rm: Wine's own deletion
// of a link deletes what it leads to.
class SymbolicLink final {
  public:
    SymbolicLink(const std::filesystem::path& target, std::filesystem::path link);
    SymbolicLink(const SymbolicLink&) = delete;
    SymbolicLink& operator=(const SymbolicLink&) = delete;
    SymbolicLink(SymbolicLink&&) = delete;
    SymbolicLink& operator=(SymbolicLink&&) = delete;
    ~SymbolicLink();

    // Whether the link could be made.
    bool made() const { return m_made; }

  private:
    std::filesystem::path m_link;
    bool m_made = false;
    bool m_byTheHost = false;
};

}  // namespace files::test_support
