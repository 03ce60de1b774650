#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace platform {

// Replaces several files as one change: afterwards either every target holds its new content,
// or every target holds exactly what it held before and the error is rethrown.
//
// All new versions are first written beside their targets, so a missing source, a missing
// folder or a full disk is found before any target is touched. Then each target in turn is
// kept under a second name and replaced by a rename; if a rename fails, the targets already
// replaced get their kept versions back.
class FileTransaction final {
  public:
    explicit FileTransaction(FileSystem& files) : m_files(files) {}

    // Queues a copy of `source` over `target`.
    void copy(std::string source, std::string target);
    // Queues replacing the content of `target` with `bytes`.
    void write(std::string target, std::string bytes);

    // Carries out everything queued, in order, all or nothing. Throws RuntimeError.
    void commit();

  private:
    struct Step {
        std::string target;
        std::optional<std::string> source;  // a copy when set, otherwise `bytes`
        std::string bytes;
    };

    FileSystem& m_files;
    std::vector<Step> m_steps;
};

}  // namespace platform
