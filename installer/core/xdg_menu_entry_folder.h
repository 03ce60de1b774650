#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "installer/core/desktop_entry.h"

namespace installer {

// The player's applications folder on a POSIX system, by its native path. Names are used as
// they are (no lookup without regard to case), links are never followed to an entry, and a
// special file is never opened so that it could block. A new version of an entry is written
// beside it, flushed and renamed over it, and the folder is flushed after the rename.
class XdgMenuEntryFolder final : public MenuEntryFolder {
  public:
    explicit XdgMenuEntryFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    std::string location() const override { return m_folder.string(); }
    std::optional<std::string> read(const std::string& name, std::size_t maxBytes) override;
    void replace(const std::string& name, std::string_view content) override;

  private:
    std::filesystem::path m_folder;
};

}  // namespace installer
