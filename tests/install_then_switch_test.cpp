// A first installation over a game with scripts of its own, then the real switcher in the
// game's Mods folder: switching to Torvane installs the Torvane scripts the distribution
// carried, or, where it carried samples, changes nothing until the player puts Torvane scripts
// in place; switching back leaves the game's scripts byte for byte as they were.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "files/native_file_system.h"
#include "files/testing/case_name.h"
#include "files/testing/temp_folder.h"
#include "installer/core/deployment.h"
#include "installer/core/testing/installed_files.h"
#include "switcher/core/switcher.h"

namespace {

namespace fs = std::filesystem;
using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

// The game's three scripts, base game first, as the game spells their folders.
constexpr std::array<const char*, 3> kGameScripts = {
    "game/Mods/bf1942/init.con", "game/Mods/Xpack1/init.con", "game/Mods/xpack2/INIT.con"};

std::string OwnScript(std::size_t game) {
    return "rem the game's own script " + std::to_string(game) + "\r\nrun it\n\r" +
           std::string(1, '\0') + "\xff\r\n";
}

std::string TorvaneScript(std::size_t game) {
    return "rem Torvane script " + std::to_string(game) + "\r\n";
}

// The Torvane scripts a distribution carries.
std::string ShippedTorvaneScript(std::size_t game) {
    return "rem the distribution's Torvane script " + std::to_string(game) + "\r\n";
}

constexpr std::array<const char*, 3> kTorvaneSet = {"unbf.con", "unx1.con", "unx2.con"};

// The working directory for as long as it lives.
class WorkingFolder final {
  public:
    explicit WorkingFolder(const fs::path& folder) : m_previous(fs::current_path()) {
        fs::current_path(folder);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() {
        std::error_code ec;
        fs::current_path(m_previous, ec);
    }

  private:
    fs::path m_previous;
};

// What the game's scripts hold after the switch to Torvane.
enum class Torvane { GamesOwn, Shipped, Players };

struct RoundTripCase {
    const char* name;
    bool shipsSamples;           // the distribution's Torvane set is this project's samples
    bool torvaneScriptsInPlace;  // the player copied Torvane scripts into cons after installing
    Torvane afterSwitch;
};

class InstallThenSwitch : public ::testing::TestWithParam<RoundTripCase> {
  protected:
    InstallThenSwitch() {
        for (const installer::CopyRow& row : installer::copyTable()) {
            m_folder.writeFile(installer::test_support::slashed(row.source),
                               installer::sampleMarker() + " " + row.source + "\r\n");
        }
        if (!GetParam().shipsSamples) {
            for (std::size_t game = 0; game < kTorvaneSet.size(); ++game) {
                m_folder.writeFile(std::string("data/") + kTorvaneSet.at(game),
                                   ShippedTorvaneScript(game));
            }
        }
        m_folder.writeFile("data/stat.inf", "000\r\n");
        m_folder.writeFile("data/settings.ini", "\r\n");
        for (std::size_t game = 0; game < kGameScripts.size(); ++game) {
            m_folder.writeFile(kGameScripts.at(game), OwnScript(game));
        }
    }

    void expectGameScripts(const std::function<std::string(std::size_t)>& bytes) const {
        for (std::size_t game = 0; game < kGameScripts.size(); ++game) {
            EXPECT_EQ(m_folder.readFile(kGameScripts.at(game)), bytes(game))
                << kGameScripts.at(game);
        }
    }

    files::test_support::TempWorkingFolder m_folder;
    files::NativeFileSystem m_files;
};

TEST_P(InstallThenSwitch, SwitchingBackRestoresTheGamesOwnScriptsByteForByte) {
    const auto failure = installer::deployFiles(m_files, (m_folder.path() / "game").string());
    ASSERT_FALSE(failure.has_value()) << failure->message;
    if (GetParam().torvaneScriptsInPlace) {
        for (std::size_t game = 0; game < kTorvaneSet.size(); ++game) {
            m_folder.writeFile(std::string("game/Mods/cons/") + kTorvaneSet.at(game),
                               TorvaneScript(game));
        }
    }

    const WorkingFolder inMods(m_folder.path() / "game" / "Mods");
    switcher::Switcher switcher(m_files, "support");
    EXPECT_TRUE(switcher.readStartupFiles());  // no game folder stored yet
    ASSERT_FALSE(switcher.setRtrFlag(true).has_value());
    ASSERT_FALSE(switcher.setSwFlag(true).has_value());

    ASSERT_TRUE(switcher.switchToUnpure().switched);
    switch (GetParam().afterSwitch) {
        case Torvane::GamesOwn:
            expectGameScripts(OwnScript);
            break;
        case Torvane::Shipped:
            expectGameScripts(ShippedTorvaneScript);
            break;
        case Torvane::Players:
            expectGameScripts(TorvaneScript);
            break;
    }

    ASSERT_TRUE(switcher.switchToPure().switched);
    expectGameScripts(OwnScript);
    EXPECT_EQ(m_folder.readFile("game/Mods/cons/stat.inf"), "011\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sets, InstallThenSwitch,
    ::testing::Values(
        RoundTripCase{"SamplesAsInstalled", true, false, Torvane::GamesOwn},
        RoundTripCase{"SamplesThenTorvaneScriptsInPlace", true, true, Torvane::Players},
        RoundTripCase{"TorvaneScriptsShipped", false, false, Torvane::Shipped},
        RoundTripCase{"TorvaneScriptsShippedThenOthersInPlace", false, true, Torvane::Players}),
    files::test_support::CaseName());

}  // namespace
