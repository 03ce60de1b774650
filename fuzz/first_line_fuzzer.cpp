// Fuzzes the reading of the settings file cons\settings.ini, whose first line is the game
// folder: any bytes as the file's content go through files::firstLineOf, and through
// files::FirstLineReader, which readFirstLine feeds with the file's pieces, under several
// limits of the line's length and cut into pieces in several ways. Each property below must
// hold for every content; a violation stops the program with a trap, which libFuzzer reports
// with the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_file.h"

namespace {

void require(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// Feeds `content` to a reader with `maxLength`, in pieces of the lengths `nextLength()` returns,
// until it wants no more, and checks what it found against the first line of the whole content.
template <typename NextLength>
void checkReader(std::string_view content, const std::optional<std::string>& line,
                 std::size_t maxLength, NextLength nextLength) {
    files::FirstLineReader reader(maxLength);
    std::size_t fedBefore = 0;  // the bytes of the pieces before the one that ended the reading
    bool stopped = false;
    for (std::string_view rest = content; !rest.empty() && !stopped;) {
        const std::string_view piece = rest.substr(0, std::min(nextLength(), rest.size()));
        rest.remove_prefix(piece.size());
        stopped = !reader.feed(piece);
        if (!stopped) {
            fedBefore += piece.size();
        }
    }
    const bool tooLong = line && line->size() > maxLength;
    require(reader.tooLong() == tooLong);
    require(reader.line() == (tooLong ? std::nullopt : line));
    if (stopped) {
        // It asked for no piece past the one with the line's end, or with the byte too many.
        require(fedBefore <= std::min(line->size(), maxLength));
    } else {
        // It read to the end only when the content has no CR and the line is not too long.
        require(!line || (line->size() == content.size() && !tooLong));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): libFuzzer hands over bytes
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> line = files::firstLineOf(content);

    // The reader finds the same line, or finds it too long, whatever the limit and the pieces.
    const std::size_t length = line ? line->size() : 0;
    const std::size_t chosen = content.empty() ? 0 : static_cast<unsigned char>(content[0]);
    for (const std::size_t maxLength :
         {std::size_t{0}, length > 0 ? length - 1 : 0, length, length + 1, chosen}) {
        checkReader(content, line, maxLength, [] { return std::size_t{1}; });
        checkReader(content, line, maxLength, [] { return std::size_t{3}; });
        checkReader(content, line, maxLength, [&] { return content.size(); });
        std::size_t at = 0;
        checkReader(content, line, maxLength, [&] {
            return std::size_t{1} + static_cast<unsigned char>(content[at++ % content.size()]) % 16;
        });
    }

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
    const std::vector<std::string> lines = files::splitLines(content);
    require(!lines.empty() && lines.front() == *line);

    // Storing the folder (the line with CR LF, as the switcher writes the settings file) and
    // reading it back gives the same folder; so does rewriting the file's lines.
    require(files::firstLineOf(files::joinLines({*line})) == line);
    require(files::firstLineOf(files::joinLines(lines)) == line);
    return 0;
}
