// Fuzzes the reading of the settings file cons\settings.ini, whose first line is the game
// folder: any bytes as the file's content go through platform::firstLineOf, the part of
// readFirstLine that looks at the content. Each property below must hold for every content; a
// violation stops the program with a trap, which libFuzzer reports with the input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"

namespace {

void require(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): libFuzzer hands over bytes
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> line = platform::firstLineOf(content);

    // An empty file has no line (readFirstLine fails with InputPastEndOfFile); any other has one.
    require(line.has_value() == !content.empty());
    if (!line) {
        return 0;
    }

    // The line is the content up to its first CR, or all of it; a lone LF stays in the line.
    require(line->size() <= content.size());
    require(content.substr(0, line->size()) == *line);
    require(line->find('\r') == std::string::npos);
    require(line->size() == content.size() || content[line->size()] == '\r');

    // It is the first of the file's lines.
    const std::vector<std::string> lines = platform::splitLines(content);
    require(!lines.empty() && lines.front() == *line);

    // Storing the folder (the line with CR LF, as the switcher writes the settings file) and
    // reading it back gives the same folder; so does rewriting the file's lines.
    require(platform::firstLineOf(platform::joinLines({*line})) == line);
    require(platform::firstLineOf(platform::joinLines(lines)) == line);
    return 0;
}
