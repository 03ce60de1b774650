/*
 * Converts between a text file's bytes and its lines, on whole strings held in memory or on pieces
 * as they are read. The reading loop hands each piece to a reader, whose return value decides
 * whether another is fetched; its state is examined only after the loop.
 */
#include "files/text_file.h"

#include <utility>

#include "files/runtime_error.h"

namespace files {

std::vector<std::string> splitLines(std::string_view content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < content.size()) {
        if (content[i] == '\r') {
            lines.emplace_back(content.substr(start, i - start));
            // The bounds test comes first, so a CR as the last byte is stepped over alone. In
            // "a\r\nb", i goes from 1 to 3.
            i += (i + 1 < content.size() && content[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // After a final ending start equals the size, so "a\r\n" gives one line, not a second empty
    // one.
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
    // Without a CR, find() gives npos and substr() takes everything.
    return std::string(content.substr(0, content.find('\r')));
}

bool FirstLineReader::feed(std::string_view piece) {
    if (m_ended || m_tooLong) {
        return false;
    }
    // Tells an empty first line, as in "\r\n", from empty content.
    m_started = m_started || !piece.empty();
    const std::size_t ending = piece.find('\r');
    const std::string_view part = piece.substr(0, ending);
    // m_line never outgrows m_maxLength, so the subtraction cannot wrap. With a limit of 5 and 3
    // bytes held, 2 more fit and 3 do not.
    if (part.size() > m_maxLength - m_line.size()) {
        m_tooLong = true;
        std::string().swap(m_line);
        return false;
    }
    m_line.append(part);
    m_ended = ending != std::string_view::npos;
    return !m_ended;
}

std::optional<std::string> FirstLineReader::line() const {
    if (!m_started || m_tooLong) {
        return std::nullopt;
    }
    return m_line;
}

std::string readFirstLine(FileSystem& files, const std::string& path, std::size_t maxLength) {
    FirstLineReader reader(maxLength);
    files.readChunks(path, [&](std::string_view piece) { return reader.feed(piece); });
    // Must precede the check of line(), which is also empty for a line that is too long.
    if (reader.tooLong()) {
        throw RuntimeError(error_number::PathFileAccess, "the first line of \"" + path +
                                                             "\" is longer than " +
                                                             std::to_string(maxLength) + " bytes");
    }
    std::optional<std::string> line = reader.line();
    if (!line) {
        throw RuntimeError(error_number::InputPastEndOfFile, "\"" + path + "\" has no line");
    }
    return std::move(*line);
}

void writeLines(FileSystem& files, const std::string& path, const std::vector<std::string>& lines) {
    replaceFile(files, path, joinLines(lines));
}

}  // namespace files
