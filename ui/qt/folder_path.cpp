/*
 * Makes a path absolute and normal by its text, without resolving links.
 */
#include "ui/qt/folder_path.h"

#include <system_error>
#include <utility>

namespace ui::qt {

std::filesystem::path cleanAbsolute(std::filesystem::path path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error) {
        path = std::move(absolute);
    }
    path = path.lexically_normal();
    // "/a/b/" has no filename and becomes "/a/b"; "/" has no relative part and stays.
    if (path.has_relative_path() && !path.has_filename()) {
        path = path.parent_path();
    }
    return path;
}

}  // namespace ui::qt
