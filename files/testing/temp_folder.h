#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace files::test_support {

// A fresh temporary folder that is also the working directory while the object lives,
// as the programs use paths relative to their working directory.
class TempWorkingFolder final {
  public:
    TempWorkingFolder();
    TempWorkingFolder(const TempWorkingFolder&) = delete;
    TempWorkingFolder& operator=(const TempWorkingFolder&) = delete;
    ~TempWorkingFolder();

    const std::filesystem::path& path() const { return m_path; }

    // Creates `relative` (slash-separated) with `bytes`, making its folders as needed.
    void writeFile(std::string_view relative, std::string_view bytes) const;
    void makeFolder(std::string_view relative) const;
    // The bytes of a file, "<missing>" when there is none, "<folder>" for a folder.
    std::string readFile(std::string_view relative) const;
    // Names of the entries of a folder that begin with a dot (left-over temporary files).
    std::string hiddenEntries(std::string_view relative) const;

  private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

}  // namespace files::test_support
