/*
 * Builds whole-file operations out of the single steps that a FileSystem implementation supplies.
 * replaceFile() and copyFile() differ only in how the new content is staged; putInPlace() then
 * takes both through the flush, the rename and the folder flush, in that order. The virtual
 * methods defined here are plain sequential defaults, which an implementation may override.
 */
#include "files/file_system.h"

#include "files/runtime_error.h"

namespace files {
namespace {

void putInPlace(FileSystem& files, const StagedFile& staged, const std::string& target) {
    try {
        files.flush({staged});
        files.moveOver(staged, target);
    } catch (...) {
        files.discard(staged);
        throw;
    }
    // Only a rename that lasts through a power cut is a change made.
    if (!files.flushFolders({target})) {
        throw RuntimeError(error_number::DeviceIo,
                           "the new \"" + target + "\" could not be made to last");
    }
}

}  // namespace

std::string FileSystem::readFile(const std::string& path, std::size_t limit) {
    std::string content;
    bool tooLong = false;
    readChunks(path, [&](std::string_view chunk) {
        // `content` never outgrows `limit`, so the subtraction cannot wrap. With a limit of 10 and
        // 8 bytes held, a chunk of 2 is taken and one of 3 stops the reading.
        if (chunk.size() > limit - content.size()) {
            tooLong = true;
            return false;
        }
        content.append(chunk);
        return true;
    });
    // readChunks() returns normally after an early stop too, so only the flag tells a cut-off file
    // from a complete one.
    if (tooLong) {
        throw RuntimeError(error_number::PathFileAccess,
                           "\"" + path + "\" is longer than " + std::to_string(limit) + " bytes");
    }
    return content;
}

void FileSystem::flushWithFolders(const std::vector<StagedFile>& staged,
                                  const std::vector<std::string>& targets) {
    flush(staged);
    if (!flushFolders(targets)) {
        throw RuntimeError(error_number::DeviceIo,
                           "the folders of \"" +
                               (targets.empty() ? std::string() : targets.front()) +
                               "\" and the others could not be flushed");
    }
}

std::optional<FileFacts> FileSystem::factsOfFile(const std::string& path, FileIdentity* folder) {
    const std::size_t separator = path.find_last_of("\\/");
    const std::string_view name = separator == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(separator + 1);
    // The folder is found (and a folder under the name refused) as for a file to stage there.
    const StagedFile file = stagedFileNamed(path, name);
    // Filled in even when no regular file has the name and the result is empty.
    if (folder != nullptr) {
        *folder = folderIdentityOf(file);
    }
    return factsOf(file);
}

std::vector<StagedFile> FileSystem::stageCopies(const std::vector<FileCopy>& copies) {
    std::vector<StagedFile> staged;
    // With the room reserved, push_back() cannot fail to allocate and lose track of a copy just
    // staged.
    staged.reserve(copies.size());
    try {
        for (const FileCopy& copy : copies) {
            staged.push_back(stageCopy(copy.source, copy.target));
        }
    } catch (...) {
        for (const StagedFile& file : staged) {
            discard(file);
        }
        throw;
    }
    return staged;
}

void replaceFile(FileSystem& files, const std::string& target, std::string_view bytes) {
    putInPlace(files, files.stageBytes(target, bytes), target);
}

void copyFile(FileSystem& files, const std::string& source, const std::string& target) {
    putInPlace(files, files.stageCopy(source, target), target);
}

}  // namespace files
