#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/windows_api.h"
#include "installer/core/game_folder_search.h"

namespace installer::win32 {

// The registry as the game folder search reads it, through RegOpenKeyExA, RegEnumKeyExA and
// RegQueryValueExA: read only, in the view asked for (KEY_WOW64_32KEY or KEY_WOW64_64KEY),
// with every read bounded by the limits of RegistryReader. Under HKEY_LOCAL_MACHINE, or under
// another root (the tests use HKEY_CURRENT_USER).
class Win32RegistryReader final : public RegistryReader {
  public:
    explicit Win32RegistryReader(HKEY root = HKEY_LOCAL_MACHINE) : m_root(root) {}

    std::vector<std::string> subkeyNames(View view, const std::string& key) override;
    std::optional<std::string> stringValue(View view, const std::string& key,
                                           const std::string& name) override;

  private:
    HKEY m_root;
};

}  // namespace installer::win32
