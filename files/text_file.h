#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace files {

// Text files are 8-bit bytes passed through untouched. A line ends at CR LF or at a lone CR;
// a lone LF is part of the line. Every line written ends with CR LF.

// The lines of `content`, without their endings. A last line without an ending counts; an
// empty content has no lines.
std::vector<std::string> splitLines(std::string_view content);

// Each line followed by CR LF.
std::string joinLines(const std::vector<std::string>& lines);

// The first line of `content`: everything up to its first CR (a lone LF stays in the line), or
// all of it when it has no CR. An empty content has no line.
std::optional<std::string> firstLineOf(std::string_view content);

// Finds the first line of a text file in its content as it is read, piece by piece, keeping
// no more of it than the line may hold: firstLineOf() of the whole content, without the rest.
class FirstLineReader final {
  public:
    explicit FirstLineReader(std::size_t maxLength) : m_maxLength(maxLength) {}

    // Takes the next piece of the content. Returns whether more is wanted: false once the
    // first line has ended, or has turned out longer than maxLength bytes.
    bool feed(std::string_view piece);
    // Whether the first line is longer than maxLength bytes.
    bool tooLong() const { return m_tooLong; }
    // Once the content has ended or feed() has returned false: the first line, or nothing for
    // an empty content or a line that is too long.
    std::optional<std::string> line() const;

  private:
    std::size_t m_maxLength;
    std::string m_line;
    bool m_started = false;
    bool m_ended = false;
    bool m_tooLong = false;
};

// The first line of an existing text file (firstLineOf its content); nothing after it is read.
// A file with no line at all (an empty file) fails with InputPastEndOfFile, a first line longer
// than `maxLength` bytes with PathFileAccess.
std::string readFirstLine(FileSystem& files, const std::string& path, std::size_t maxLength);

// Replaces the whole content of a text file, atomically, with `lines`.
void writeLines(FileSystem& files, const std::string& path, const std::vector<std::string>& lines);

}  // namespace files
