// A set script that is a link: read only where the file it leads to lies inside the Mods
// folder the switcher runs in. Real links, under Wine too (files/testing/symbolic_link.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "files/testing/case_name.h"
#include "files/testing/symbolic_link.h"
#include "switcher/core/messages.h"
#include "switcher/core/switcher.h"
#include "switcher/core/testing/mods_folder.h"

namespace switcher {
namespace {

namespace fs = std::filesystem;
using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using files::test_support::SymbolicLink;
using test_support::ModsFolder;

// A folder beside the Mods folder, outside it, holding a private file; removed at the end.
class FolderOutside {
  public:
    explicit FolderOutside(const fs::path& mods) : m_path(mods.string() + "-outside") {
        fs::create_directories(m_path);
        const fs::path secret = m_path / "secret.con";
        fs::copy_file(mods / "cons/purebf.con", secret);
#ifndef _WIN32
        ::chmod(secret.c_str(), 0600);
#endif
    }
    FolderOutside(const FolderOutside&) = delete;
    FolderOutside& operator=(const FolderOutside&) = delete;
    ~FolderOutside() {
        std::error_code error;
        fs::remove_all(m_path, error);
    }

    const fs::path& path() const {
        return m_path;
    }

  private:
    fs::path m_path;
};

struct SetScriptLinkCase {
    std::string name;
    std::string linksTo;  // "outside", or a file of the Mods folder
    bool switched = false;
    std::string base;  // bf1942\init.con afterwards
};

std::vector<SetScriptLinkCase> setScriptLinkCases() {
    return {
        {"ToAPrivateFileOutsideMods", "outside", false, "purebf.con"},
        {"ToAScriptInsideMods", "xpack2/init.con", true, "purex2.con"},
    };
}

class SetScriptLink : public ::testing::TestWithParam<SetScriptLinkCase> {};

// A switch whose script leads outside the game folder changes nothing and says why.
TEST_P(SetScriptLink, IsCopiedOnlyWhereItLeadsInsideMods) {
    const SetScriptLinkCase& row = GetParam();
    ModsFolder mods;
    const FolderOutside outside(mods.folder.path());
    const fs::path script = mods.folder.path() / "cons/unbf.con";
    fs::remove(script);
    const SymbolicLink link(
        row.linksTo == "outside" ? outside.path() / "secret.con" : mods.folder.path() / row.linksTo,
        script);
    ASSERT_TRUE(link.made());
    Switcher switcher(mods.files, "support");

    const SwitchResult result = switcher.switchToUnpure();

    EXPECT_EQ(result.switched, row.switched);
    EXPECT_EQ(mods.base(), row.base);
    EXPECT_EQ(mods.stateFile(), row.switched ? "100\r\n" : "000\r\n");
    for (const char* folder : {"cons", "bf1942"}) {
        EXPECT_EQ(mods.folder.hiddenEntries(folder), "") << "left-over files in " << folder;
    }
    if (row.switched) {
        EXPECT_FALSE(result.message.has_value()) << *result.message;
    } else {
        ASSERT_TRUE(result.message.has_value());
        EXPECT_EQ(result.message->rfind(messages::kScriptOutsideGameFolder, 0), 0u)
            << *result.message;
        EXPECT_NE(result.message->find("unbf.con"), std::string::npos) << *result.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, SetScriptLink, ::testing::ValuesIn(setScriptLinkCases()),
                         files::test_support::CaseName());

}  // namespace
}  // namespace switcher
