#pragma once

#include <filesystem>

namespace files::test_support {

// Links to folders as a player makes them: a symbolic link on POSIX systems, a junction on
// Windows. Wine makes neither (CreateSymbolicLinkW does nothing there, and FSCTL_SET_REPARSE_POINT
// is not supported) and renames or deletes the folder a link leads to instead of the link, so
// under Wine each of these is done to a symbolic link of the Linux system below, by /bin/sh;
// Wine shows such a link as a folder with FILE_ATTRIBUTE_REPARSE_POINT.

// Makes `link` a link to the folder `target`.
void makeFolderLink(const std::filesystem::path& link, const std::filesystem::path& target);
// Renames the folder `folder` to `movedTo` and puts a link to `target` in its place, as another
// program could between two calls of the file layer.
void swapForFolderLink(const std::filesystem::path& folder, const std::filesystem::path& movedTo,
                       const std::filesystem::path& target);
// Whether `path` is a link to a folder (not what it leads to).
bool isFolderLink(const std::filesystem::path& path);
// Removes the link `link` itself, never what it leads to; nothing when it is no link.
void removeFolderLink(const std::filesystem::path& link);

}  // namespace files::test_support
