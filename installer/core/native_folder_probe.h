#pragma once

#include <string>
#include <vector>

#include "files/file_system.h"
#include "installer/core/game_folder_search.h"

namespace installer {

// The folders of this system as the game folder search sees them: whether a folder holds Mods
// through the file layer (found without regard to case; a link in Mods's place is no folder),
// and a folder's subfolders by its native listing, links to folders left out. Only names are
// looked at; no file is opened.
class NativeFolderProbe final : public FolderProbe {
  public:
    explicit NativeFolderProbe(files::FileSystem& files) : m_files(files) {}

    bool holdsModsFolder(const std::string& folder) override;
    std::vector<std::string> subfolders(const std::string& folder) override;

  private:
    files::FileSystem& m_files;
};

}  // namespace installer
