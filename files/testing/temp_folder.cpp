/*
 * Creates a randomly named folder, makes it the process's working directory and, on destruction,
 * steps back and deletes it with its contents. The file helpers join their relative paths to the
 * stored absolute path, so they work wherever the process stands. The working directory belongs to
 * the whole process, so objects that overlap must end in reverse order of creation.
 */
#include "files/testing/temp_folder.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace files::test_support {

namespace {

// A new folder with a random name in the system's temporary folder; creating it is the test
// that the name is free, so two test programs running at once never share one.
fs::path createUniqueFolder() {
    static std::mt19937_64 generator{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    const fs::path parent = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "kordex-test-" << std::hex << generator();
        fs::path candidate = parent / name.str();
        std::error_code ec;
        // False with no error means a folder of that name already exists, so the next random name
        // is tried; an error ends the search at once.
        if (fs::create_directory(candidate, ec)) {
            return candidate;
        }
        if (ec) {
            throw std::runtime_error("cannot create a temporary folder in " + parent.string() +
                                     ": " + ec.message());
        }
    }
    throw std::runtime_error("cannot find a free name for a temporary folder");
}

}  // namespace

TempWorkingFolder::TempWorkingFolder() : m_previous(fs::current_path()) {
    // Resolving links first makes path() comparable with resolved paths where the temporary folder
    // is itself reached through a link.
    m_path = fs::canonical(createUniqueFolder());
    fs::current_path(m_path);
}

TempWorkingFolder::~TempWorkingFolder() {
    std::error_code ec;
    // Leaving comes before deleting, as Windows does not remove a process's current directory. The
    // error code keeps the destructor from throwing.
    fs::current_path(m_previous, ec);
    fs::remove_all(m_path, ec);
}

void TempWorkingFolder::writeFile(std::string_view relative, std::string_view bytes) const {
    const fs::path file = m_path / fs::path(relative);
    fs::create_directories(file.parent_path());
    // Truncating rewrites an existing file in place, so other hard links to it show the new bytes
    // too.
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
    // Checked first because on POSIX systems a folder may open as a stream and then read as empty.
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
    // Sorted, since directory iteration has no fixed order: .b and .a give ".a .b".
    std::set<std::string> names;
    std::error_code ec;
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

}  // namespace files::test_support
