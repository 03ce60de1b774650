#include "installer/core/desktop_entry.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "files/program_path.h"
#include "files/runtime_error.h"
#include "installer/core/deployment.h"

#ifndef _WIN32
#include "installer/core/xdg_menu_entry_folder.h"
#endif

namespace installer {
namespace {

namespace fs = std::filesystem;

// The length of the UTF-8 sequence that `lead` begins and the bits it carries; length 0 for a
// byte that begins none (a continuation byte, an overlong or out-of-range lead byte).
std::pair<std::size_t, char32_t> sequenceStart(unsigned char lead) {
    if (lead < 0x80) {
        return {1, lead};
    }
    if (lead >= 0xc2 && lead < 0xe0) {
        return {2, lead & 0x1fU};
    }
    if (lead >= 0xe0 && lead < 0xf0) {
        return {3, lead & 0x0fU};
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        return {4, lead & 0x07U};
    }
    return {0, 0};
}

// Whether a decoded character may stand in a desktop entry's value: no control character
// (C0, DEL, C1), no surrogate, nothing beyond Unicode, no overlong form.
bool isAllowedCharacter(char32_t code, std::size_t length) {
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    return !overlong && code >= 0x20 && !(code >= 0x7f && code < 0xa0) &&
           !(code >= 0xd800 && code <= 0xdfff) && code <= 0x10ffff;
}

// Whether `text` is well-formed UTF-8 without control characters: what a desktop entry's
// string values may hold.
bool isWritableInEntry(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto [length, code] = sequenceStart(static_cast<unsigned char>(text[i]));
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0U) != 0x80U) {
                return false;
            }
            code = (code << 6U) | (next & 0x3fU);
        }
        if (!isAllowedCharacter(code, length)) {
            return false;
        }
        i += length;
    }
    return true;
}

// A string value: a backslash is written as two.
std::string stringValue(std::string_view text) {
    std::string value;
    for (const char c : text) {
        if (c == '\\') {
            value += '\\';
        }
        value += c;
    }
    return value;
}

// One argument of Exec: quoted, with `"`, `` ` ``, `$` and `\` escaped inside the quotes and
// `%` doubled so it is no field code; then written as a string value.
std::string execArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    return stringValue(quoted);
}

// Whether an entry holds the line that setup writes into its own (lines end with LF; a CR
// before it is allowed).
bool isOwnEntry(std::string_view content) {
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line == kWrittenBySetupLine) {
            return true;
        }
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    }
    return false;
}

std::string noEntry(const std::string& why) {
    return "The switcher is installed, but it has no menu entry: " + why +
           " Start it in the game's Mods folder.";
}

}  // namespace

std::optional<std::string> applicationsFolderFrom(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute()) {
        return (fs::path(xdgDataHome) / "applications").lexically_normal().string();
    }
    if (home != nullptr && fs::path(home).is_absolute()) {
        return (fs::path(home) / ".local" / "share" / "applications").lexically_normal().string();
    }
    return std::nullopt;
}

std::optional<std::string> switcherDesktopEntry(const std::string& modsFolder,
                                                const std::string& program) {
    if (!isWritableInEntry(modsFolder) || !isWritableInEntry(program)) {
        return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "# Written by setup, the Torvane Switcher's installer, for the switcher it installed.\n"
           "# Installing again replaces this file.\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=Torvane Switcher\n"
           "GenericName=Script switcher\n"
           "Comment=Switch Battlefield 1942's init.con scripts between the pure and the Torvane "
           "set\n"
           "Exec=" +
           execArgument(program) +
           "\n"
           "TryExec=" +
           stringValue(program) +
           "\n"
           "Path=" +
           stringValue(modsFolder) +
           "\n"
           "Icon=kordex\n"
           "Terminal=false\n"
           "Categories=Game;\n" +
           std::string(kWrittenBySetupLine) + "\n";
}

std::optional<std::string> writeSwitcherMenuEntry(MenuEntryFolder& folder,
                                                  const std::string& installDir) {
    const files::ResolvedPath mods = files::resolveProgramPath(installDir + "\\mods");
    const files::ResolvedPath program =
        files::resolveProgramPath(installDir + "\\mods\\" + switcherFileName());
    if (mods.status != files::ResolvedPath::Status::Found ||
        program.status != files::ResolvedPath::Status::Found) {
        return noEntry("its folder " + installDir + "\\mods cannot be found.");
    }
    std::error_code modsError;
    std::error_code programError;
    const fs::path modsFolder = fs::absolute(mods.native, modsError).lexically_normal();
    const fs::path programFile = fs::absolute(program.native, programError).lexically_normal();
    if (modsError || programError) {
        return noEntry("its folder " + installDir + "\\mods cannot be found.");
    }
    const std::optional<std::string> entry =
        switcherDesktopEntry(modsFolder.string(), programFile.string());
    if (!entry) {
        return noEntry("a menu entry cannot name the folder " + modsFolder.string() + ".");
    }

    const std::string target = (fs::path(folder.location()) / kSwitcherEntryName).string();
    try {
        const std::optional<std::string> existing = folder.read(kSwitcherEntryName, kMaxEntryBytes);
        if (existing && !isOwnEntry(*existing)) {
            return noEntry(target + " was not written by setup, so it is left as it is.");
        }
    } catch (const files::RuntimeError& failure) {
        return noEntry(target + " is not a menu entry written by setup (" + failure.what() +
                       "), so it is left as it is.");
    }
    try {
        folder.replace(kSwitcherEntryName, *entry);
    } catch (const files::RuntimeError& failure) {
        return noEntry(std::string("it cannot be written: ") + failure.what() + ".");
    }
    return std::nullopt;
}

std::optional<std::string> addSwitcherToMenu(const std::string& installDir) {
#ifndef _WIN32
    // The installer has one thread, so nothing changes the environment while it is read.
    const char* xdgDataHome = std::getenv("XDG_DATA_HOME");  // NOLINT(concurrency-mt-unsafe)
    const char* home = std::getenv("HOME");                  // NOLINT(concurrency-mt-unsafe)
    const std::optional<std::string> location = applicationsFolderFrom(xdgDataHome, home);
    if (!location) {
        return noEntry("HOME does not name the player's home folder.");
    }
    XdgMenuEntryFolder folder(*location);
    return writeSwitcherMenuEntry(folder, installDir);
#else
    (void)installDir;
    return std::nullopt;
#endif
}

}  // namespace installer
