/*
 * Gathers candidate game folders in a fixed order, from the registry or from Wine prefixes, and
 * picks the first one that the probe says holds the game. The functions that build the lists do
 * not check a candidate for the game; firstGameFolder does that afterwards, so the order of a list
 * decides which of several installations is taken.
 */
#include "installer/core/game_folder_search.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "files/program_path.h"

namespace installer {
namespace {

using View = RegistryReader::View;

// Both registry loops follow this order, and addFolder keeps the earlier place of a folder found
// twice.
constexpr std::array<View, 2> kViews = {View::Bits32, View::Bits64};

// A folder as the registry may write it: without blanks or quotes around it and without
// backslashes at its end, except for a drive's root ("D:\").
std::string folderFromRegistry(std::string_view text) {
    const auto trim = [&text](std::string_view characters) {
        while (!text.empty() && characters.find(text.front()) != std::string_view::npos) {
            text.remove_prefix(1);
        }
        while (!text.empty() && characters.find(text.back()) != std::string_view::npos) {
            text.remove_suffix(1);
        }
    };
    trim(" \t");
    trim("\"");
    while (text.size() > 1 && text.back() == '\\' && !(text.size() == 3 && text[1] == ':')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           files::equalsIgnoringCase(text.substr(0, start.size()), start);
}

// Adds `folder` unless it is empty or listed already (without regard to case, as Windows
// names folders).
void addFolder(std::vector<std::string>& folders, const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    for (const std::string& listed : folders) {
        if (files::equalsIgnoringCase(listed, folder)) {
            return;
        }
    }
    folders.push_back(folder);
}

// An empty variable fails too, as its first character is the terminator.
bool isAbsolute(const char* path) {
    return path != nullptr && *path == '/';
}

}  // namespace

std::vector<std::string> windowsGameFolders(RegistryReader& registry) {
    std::vector<std::string> folders{std::string(kDefaultInstallDir)};
    for (const View view : kViews) {
        for (const std::string& entry : registry.subkeyNames(view, kUninstallKey)) {
            const std::string key = std::string(kUninstallKey) + "\\" + entry;
            const std::optional<std::string> name = registry.stringValue(view, key, "DisplayName");
            if (!name || !startsWithIgnoringCase(*name, kGameDisplayName)) {
                continue;
            }
            if (const auto location = registry.stringValue(view, key, "InstallLocation")) {
                addFolder(folders, folderFromRegistry(*location));
            }
        }
    }
    // A loop of its own, so that the uninstall locations of both views come before the App Paths
    // folders of either.
    for (const View view : kViews) {
        const std::optional<std::string> path = registry.stringValue(view, kGameAppPathKey, "Path");
        std::string_view rest = path ? std::string_view(*path) : std::string_view();
        // D:\A;;E:\B gives D:\A, an empty piece that addFolder drops, and E:\B. The last piece has
        // no semicolon and must empty the rest explicitly: npos + 1 wraps to 0, which would read
        // the same piece forever.
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            addFolder(folders, folderFromRegistry(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    addFolder(folders, kProgramFilesX86InstallDir);
    return folders;
}

std::vector<std::string> wineGameFolders(const char* winePrefix, const char* home,
                                         FolderProbe& probe) {
    std::vector<std::string> prefixes;
    if (isAbsolute(winePrefix)) {
        prefixes.emplace_back(winePrefix);
    }
    if (isAbsolute(home)) {
        const std::string homeFolder(home);
        prefixes.push_back(homeFolder + "/.wine");
        for (const char* folderOfPrefixes :
             {"/Games", "/.local/share/wineprefixes", "/.local/share/bottles/bottles"}) {
            for (std::string& prefix : probe.subfolders(homeFolder + folderOfPrefixes)) {
                prefixes.push_back(std::move(prefix));
            }
        }
    }
    std::vector<std::string> folders;
    for (std::string prefix : prefixes) {
        // Without this, /home/p/.wine/ and /home/p/.wine would give two spellings of one folder,
        // and the comparison below would keep both.
        while (prefix.size() > 1 && prefix.back() == '/') {
            prefix.pop_back();
        }
        for (const char* gameFolder : {kProgramFilesGameFolder, kProgramFilesX86GameFolder}) {
            std::string folder = prefix + "/drive_c/" + gameFolder;
            // Compared exactly, unlike in addFolder, since on Linux two folders may differ in case
            // alone.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(std::move(folder));
            }
        }
    }
    return folders;
}

std::string firstGameFolder(const std::vector<std::string>& folders, FolderProbe& probe) {
    for (const std::string& folder : folders) {
        if (probe.holdsModsFolder(folder)) {
            return folder;
        }
    }
    // The caller cannot tell from the result whether the game was found: the default is also
    // returned when it does hold the game.
    return kDefaultInstallDir;
}

std::string findWindowsGameFolder(RegistryReader& registry, FolderProbe& probe) {
    return firstGameFolder(windowsGameFolders(registry), probe);
}

std::string findWineGameFolder(FolderProbe& probe) {
    // The installer has one thread, so nothing changes the environment while it is read.
    const char* winePrefix = std::getenv("WINEPREFIX");  // NOLINT(concurrency-mt-unsafe)
    const char* home = std::getenv("HOME");              // NOLINT(concurrency-mt-unsafe)
    return firstGameFolder(wineGameFolders(winePrefix, home, probe), probe);
}

}  // namespace installer
