/*
 * Turns file content into lines and back. The string functions hold all the rules about line
 * endings; the file functions only pass whole contents between them and the FileSystem, so a file
 * is read completely even when just its first line is wanted.
 */
#include "platform/text_file.h"

#include <utility>

#include "platform/runtime_error.h"

namespace platform {

std::vector<std::string> splitLines(std::string_view content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < content.size()) {
        if (content[i] == '\r') {
            lines.emplace_back(content.substr(start, i - start));
            // The bounds test comes first because the CR may be the last byte. A CR LF is skipped
            // as one ending, so 011\r\n gives one line and not an extra empty one.
            i += (i + 1 < content.size() && content[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // After a final ending, start equals the size and no empty line is added.
    if (start < content.size()) {
        lines.emplace_back(content.substr(start));
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    return content;
}

std::optional<std::string> firstLineOf(std::string_view content) {
    if (content.empty()) {
        return std::nullopt;
    }
    // Without a CR, find returns npos and substr takes the whole content.
    return std::string(content.substr(0, content.find('\r')));
}

std::vector<std::string> readLines(FileSystem& files, const std::string& path) {
    return splitLines(files.readFile(path));
}

std::string readFirstLine(FileSystem& files, const std::string& path) {
    std::optional<std::string> line = firstLineOf(files.readFile(path));
    if (!line) {
        throw RuntimeError(error_number::InputPastEndOfFile, "\"" + path + "\" has no line");
    }
    // Returning *line alone would copy the string out of the optional.
    return std::move(*line);
}

void writeLines(FileSystem& files, const std::string& path, const std::vector<std::string>& lines) {
    replaceFile(files, path, joinLines(lines));
}

}  // namespace platform
