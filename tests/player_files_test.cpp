// Files of the player's beside the switcher's own survive a start, a switch and an install,
// however much their names look like the files the programs leave while they work; what a
// killed run left is deleted.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "files/native_file_system.h"
#include "files/testing/temp_folder.h"
#include "installer/core/deployment.h"
#include "installer/core/testing/installed_files.h"
#include "switcher/core/switcher.h"

namespace {

// Relative to the Mods folder.
const std::vector<std::string>& PlayerFiles() {
    static const std::vector<std::string> files = {
        "bf1942/.init.con.backup",        "bf1942/.init.con.kordex",
        "bf1942/.init.con.kordex-12345",  "bf1942/.init.con.kordex-1234567",
        "bf1942/.init.con.kordex-1234!6", "bf1942/.init.con.Ab12Cd",
        "cons/.stat.inf.before",          "cons/.settings.ini.saved!",
        "cons/.switch.jnl.backup",        ".readme.txt.backup",
        "xpack2/init.con.kordex-Ab12Cd",
#ifndef _WIN32  // names that Windows takes for those of the leftovers below
        "bf1942/.init.con.KORDEX-Ab12Cd", "xpack1/.init.con.kordex-Ab12Cd.",
#endif
    };
    return files;
}

// What a killed install leaves beside the files it copies.
constexpr std::array kInstallLeftovers = {"cons/.unbf.con.kordex-Ab12Cd",
                                          ".readme.txt.kordex-Ab12Cd"};

// What a killed run leaves: staged names of the files a start or an install looks after.
constexpr std::array kLeftovers = {
    "bf1942/.init.con.kordex-Ab12Cd",
    "xpack2/.INIT.CON.kordex-zz99ZZ",
    "cons/.stat.inf.kordex-000000",
    "cons/.switch.jnl.kordex-aBcDeF",
};

// The working directory changed for the life of the object.
class WorkingDirectory final {
  public:
    explicit WorkingDirectory(const std::filesystem::path& folder)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }

  private:
    std::filesystem::path m_previous;
};

TEST(PlayerFiles, SurviveAStartASwitchAndAnInstall) {
    // The installer's folder with its data, and beside it the game, installed already.
    files::test_support::TempWorkingFolder setup;
    for (const installer::CopyRow& row : installer::copyTable()) {
        setup.writeFile(installer::test_support::slashed(row.source), "shipped");
        setup.writeFile(installer::test_support::installedPath(row), "installed\r\n");
    }
    setup.writeFile("game/Mods/cons/stat.inf", "011\r\n");
    for (const char* game : {"bf1942", "xpack1", "xpack2"}) {
        setup.writeFile(std::string("game/Mods/") + game + "/init.con", game);
    }
    for (const std::string& file : PlayerFiles()) {
        setup.writeFile("game/Mods/" + file, "the player's " + file);
    }
    for (const std::string file : kLeftovers) {
        setup.writeFile("game/Mods/" + file, "left over");
    }
    for (const std::string file : kInstallLeftovers) {
        setup.writeFile("game/Mods/" + file, "left over");
    }
    // A folder and a link named like a leftover are not files the programs made.
    setup.makeFolder("game/Mods/bf1942/.init.con.kordex-Fold3r");
    const std::filesystem::path mods = setup.path() / "game" / "Mods";
#ifndef _WIN32
    std::filesystem::create_symlink("init.con", mods / "xpack1/.init.con.kordex-L1nk00");
#endif

    files::NativeFileSystem files;
    {
        const WorkingDirectory inMods(mods);
        switcher::Switcher switcher(files, "support");
        switcher.readStartupFiles();
        for (const std::string file : kLeftovers) {
            EXPECT_EQ(setup.readFile("game/Mods/" + file), "<missing>") << file;
        }
        ASSERT_TRUE(switcher.switchToUnpure().switched);
    }
    const auto failure = installer::deployFiles(files, "game");
    ASSERT_FALSE(failure.has_value()) << failure->message;

    for (const std::string& file : PlayerFiles()) {
        EXPECT_EQ(setup.readFile("game/Mods/" + file), "the player's " + file);
    }
    for (const std::string file : kInstallLeftovers) {
        EXPECT_EQ(setup.readFile("game/Mods/" + file), "<missing>") << file;
    }
    EXPECT_EQ(setup.readFile("game/Mods/bf1942/.init.con.kordex-Fold3r"), "<folder>");
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::is_symlink(mods / "xpack1/.init.con.kordex-L1nk00"));
#endif
}

}  // namespace
