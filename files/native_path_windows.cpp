/*
 * Splits and joins Windows paths by their text alone, without asking the system. rootLength()
 * marks the part that filenameStart() and parent_path() may not cut into, and replace_filename()
 * cuts where filenameStart() says and leaves the joining to operator/=.
 */
#include "files/native_path.h"

#include "files/native_text.h"

namespace files {
namespace {

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool isDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

}  // namespace

std::size_t NativePath::rootLength() const noexcept {
    const std::wstring& text = m_text;
    std::size_t length = 0;
    if (text.size() >= 2 && text[1] == L':' && isDriveLetter(text[0])) {
        length = 2;
    } else if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
        // "\\server\share" or "\\.\device": two components after the two separators.
        length = 2;
        // "\\server\share\x" goes from 2 to 8 after "server", to 9 past the separator and to 14
        // after "share"; the test after the loop adds the last separator, giving 15.
        for (int component = 0; component < 2 && length < text.size(); ++component) {
            if (component == 1) {
                ++length;  // the separator between them
            }
            while (length < text.size() && !isSeparator(text[length])) {
                ++length;
            }
        }
    }
    if (length < text.size() && isSeparator(text[length])) {
        ++length;
    }
    return length;
}

std::size_t NativePath::filenameStart() const noexcept {
    const std::size_t root = rootLength();
    std::size_t start = m_text.size();
    while (start > root && !isSeparator(m_text[start - 1])) {
        --start;
    }
    return start;
}

NativePath NativePath::parent_path() const {
    const std::size_t root = rootLength();
    std::size_t end = filenameStart();
    if (end == m_text.size() && end > root) {
        // A separator at the end: the parent is what comes before it.
        --end;
    }
    // Stops at the root, so the parent of "C:\" is "C:\" itself: a loop that climbs until the path
    // is empty would not end there.
    while (end > root && isSeparator(m_text[end - 1])) {
        --end;
    }
    return NativePath(m_text.substr(0, end));
}

NativePath& NativePath::replace_filename(const NativePath& name) {
    m_text.erase(filenameStart());
    return *this /= name;
}

NativePath& NativePath::make_preferred() {
    for (wchar_t& c : m_text) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return *this;
}

NativePath& NativePath::operator/=(const NativePath& component) {
    // "C:" joined with "Games" has to stay "C:Games", in the drive's current folder; a separator
    // would make it start at the drive's root.
    if (!m_text.empty() && !isSeparator(m_text.back()) &&
        !(m_text.size() == 2 && m_text[1] == L':')) {
        m_text += L'\\';
    }
    m_text += component.m_text;
    return *this;
}

std::string NativePath::string() const {
    return programTextOf(*this);
}

}  // namespace files
