#include "platform/testing/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace platform::testing {

TempWorkingFolder::TempWorkingFolder() : m_previous(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "kordex-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = fs::canonical(pattern);
    fs::current_path(m_path);
}

TempWorkingFolder::~TempWorkingFolder() {
    // The overloads taking an error code keep a failed clean-up from throwing out of the
    // destructor.
    std::error_code ec;
    // The working directory has to be left first: some systems refuse to delete it while it is in
    // use.
    fs::current_path(m_previous, ec);
    fs::remove_all(m_path, ec);
}

void TempWorkingFolder::writeFile(std::string_view relative, std::string_view bytes) const {
    const fs::path file = m_path / fs::path(relative);
    fs::create_directories(file.parent_path());
    // Binary mode keeps "\r\n" in test data as exactly those two bytes on every system.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write test file " + file.string());
    }
}

void TempWorkingFolder::makeFolder(std::string_view relative) const {
    fs::create_directories(m_path / fs::path(relative));
}

std::string TempWorkingFolder::readFile(std::string_view relative) const {
    // Asked first, because opening a folder as a stream can succeed on some systems and would then
    // read as an empty file.
    if (fs::is_directory(m_path / fs::path(relative))) {
        return "<folder>";
    }
    std::ifstream in(m_path / fs::path(relative), std::ios::binary);
    if (!in) {
        return "<missing>";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempWorkingFolder::hiddenEntries(std::string_view relative) const {
    // The set sorts the names, so the joined text does not depend on the order in which the system
    // lists the folder.
    std::set<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty range, and so the same "" as a folder without
    // hidden entries.
    for (const auto& entry : fs::directory_iterator(m_path / fs::path(relative), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.front() == '.') {
            names.insert(name);
        }
    }
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : " ") + name;
    }
    return joined;
}

}  // namespace platform::testing
