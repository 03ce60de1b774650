#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace files {

// The names of the files this program writes beside a target while it replaces it: its new
// version before the rename, and its kept old version until the change has ended. Each is the
// target's name behind a dot, then a marker no file of the player's carries, then six random
// letters or digits: ".init.con.kordex-3fA9x1" for init.con. Only files with such a name are
// ever deleted as left over, and a journal may name no others.
namespace staged_name {

inline constexpr std::string_view kMarker = ".kordex-";
inline constexpr std::size_t kUniqueLength = 6;

// "." + targetName + kMarker: what every such name of `targetName` starts with.
std::string prefixFor(std::string_view targetName);

// Whether `name` is the name of a new or kept version of a file named `targetName` (compared
// without regard to ASCII case, as program paths are looked up).
bool isStagedNameOf(std::string_view targetName, std::string_view name) noexcept;

// The name of the target that `name` is a staged name of ("init.con" for
// ".init.con.kordex-3fA9x1"), as it was spelled when the name was made; empty for a name of
// any other form.
std::string_view targetNameOf(std::string_view name) noexcept;

}  // namespace staged_name
}  // namespace files
