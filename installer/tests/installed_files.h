#pragma once

#include <algorithm>
#include <string>

#include "installer/core/deployment.h"

namespace installer::testing {

// "data\purebf.con" -> "data/purebf.con": TempWorkingFolder's helpers take slash-separated paths.
inline std::string slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Where a row of the copy table lands in a test's "game" folder, whose mod folder is spelt
// "Mods" as the game spells it, while the copy table writes "mods".
inline std::string installedPath(const CopyRow& row) {
    const std::string suffix = slashed(row.targetSuffix);  // "/mods/cons/purebf.con"
    return "game/Mods" + suffix.substr(std::string("/mods").size());
}

}  // namespace installer::testing
