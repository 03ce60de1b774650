#include "platform/file_system.h"

namespace platform {
namespace {

void putInPlace(FileSystem& files, const StagedFile& staged, const std::string& target) {
    try {
        // The flush must come first: otherwise the rename could survive a power cut while the
        // content did not.
        files.flush({staged});
        files.moveOver(staged, target);
    } catch (...) {
        files.discard(staged);
        throw;
    }
    // This stands outside the try because the staged file is now the target, with nothing left to
    // discard.
    files.flushFolders({target});
}

}  // namespace

void replaceFile(FileSystem& files, const std::string& target, std::string_view bytes) {
    putInPlace(files, files.stageBytes(target, bytes), target);
}

void copyFile(FileSystem& files, const std::string& source, const std::string& target) {
    putInPlace(files, files.stageCopy(source, target), target);
}

}  // namespace platform
