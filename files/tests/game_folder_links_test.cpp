// Links that would lead the file layer out of the game's own folders: a folder held in its own
// place (holdFolder), the calls in a held folder whose name is swapped for a link, and the
// sources of copies. Every link is a real one (files/testing/symbolic_link.h), under Wine too.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "files/file_system.h"
#include "files/native_file_system.h"
#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "files/testing/error_number_of.h"
#include "files/testing/symbolic_link.h"
#include "files/testing/temp_folder.h"

namespace files {
namespace {

namespace fs = std::filesystem;
using test_support::errorOf;
using test_support::linkRefusalOf;
using test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using test_support::SymbolicLink;
using test_support::TempWorkingFolder;

// A game folder "game" with its Mods and cons folders, and a folder "elsewhere" outside it laid
// out alike, where a link may lead.
class GameFolder : public ::testing::Test {
  protected:
    GameFolder() {
        folder.writeFile("game/Mods/cons/stat.inf", "the game's own");
        folder.writeFile("game/Mods/bf1942/init.con", "the game's script");
        folder.writeFile("elsewhere/cons/stat.inf", "elsewhere");
        folder.writeFile("elsewhere/init.con", "elsewhere");
    }

    fs::path at(const std::string& relative) const { return folder.path() / relative; }

    // Makes `link` a link to `target`, both in the temporary folder; false when it cannot be.
    bool link(const std::string& target, const std::string& link) {
        links.push_back(std::make_unique<SymbolicLink>(at(target), at(link)));
        return links.back()->made();
    }
    // Puts a link to `target` in the place of `place`, whose folder or file moves aside.
    void linkInPlaceOf(const std::string& place, const std::string& target) {
        fs::rename(at(place), at(place + ".moved"));
        ASSERT_TRUE(link(target, place)) << "no link could be made";
    }

    TempWorkingFolder folder;
    NativeFileSystem files;
    std::vector<std::unique_ptr<SymbolicLink>> links;  // removed before the folder
};

// ---- Holding a folder ----

struct HeldLinkCase {
    std::string name;
    std::string place;              // what becomes a link
    std::string target;             // where the link leads
    std::vector<std::string> held;  // the folders held in turn; the last is the link
};

std::vector<HeldLinkCase> heldLinkCases() {
    return {
        {"ModsLinkedToAFolderElsewhere", "game/Mods", "elsewhere", {"game\\mods"}},
        {"ConsLinkedToAFolderElsewhere",
         "game/Mods/cons",
         "elsewhere/cons",
         {"game\\mods", "game\\mods\\cons"}},
        // Inside the game or not, a link is no folder of the game's own.
        {"ModsLinkedToAFolderInsideTheGame", "game/Mods", "game/Mods.moved", {"game\\mods"}},
    };
}

class HeldLinkTest : public GameFolder, public ::testing::WithParamInterface<HeldLinkCase> {};

TEST_P(HeldLinkTest, IsRefusedInTheFoldersOwnPlaceAndFollowedOnlyWhenAsked) {
    const HeldLinkCase& row = GetParam();
    linkInPlaceOf(row.place, row.target);
    const std::unique_ptr<HeldFolder> game = files.holdFolder("game", FolderLink::Follow);
    std::vector<std::unique_ptr<HeldFolder>> held;
    for (std::size_t i = 0; i + 1 < row.held.size(); ++i) {
        held.push_back(files.holdFolder(row.held[i], FolderLink::Refuse));
    }

    const std::optional<LinkRefusal> refusal =
        linkRefusalOf([&] { files.holdFolder(row.held.back(), FolderLink::Refuse); });

    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->number(), error_number::PathFileAccess);
    EXPECT_NE(std::string(refusal->what()).find("is a link to another place"), std::string::npos)
        << refusal->what();
    EXPECT_FALSE(errorOf([&] { files.holdFolder(row.held.back(), FolderLink::Follow); }));
}

INSTANTIATE_TEST_SUITE_P(Links, HeldLinkTest, ::testing::ValuesIn(heldLinkCases()),
                         test_support::CaseName());

TEST_F(GameFolder, MissingFolderCannotBeHeld) {
    EXPECT_EQ(
        test_support::errorNumberOf([&] { files.holdFolder("game\\xpack9", FolderLink::Refuse); }),
        error_number::PathNotFound);
}

// ---- Calls in a held folder ----

// One call on a file of the held cons folder, and what it leaves there.
struct HeldCallCase {
    std::string name;
    std::function<void(FileSystem&)> call;
    std::string file;      // in the cons folder, after the call
    std::string expected;  // its content there ("<missing>", "<folder>")
};

std::vector<HeldCallCase> heldCallCases() {
    return {
        {"ReplaceFile", [](FileSystem& f) { replaceFile(f, "game\\mods\\cons\\stat.inf", "new"); },
         "stat.inf", "new"},
        {"CopyFile",
         [](FileSystem& f) {
             copyFile(f, "game\\mods\\cons\\stat.inf", "game\\mods\\cons\\x.con");
         },
         "x.con", "the game's own"},
        {"MakeFolder", [](FileSystem& f) { f.makeFolder("game\\mods\\cons\\made"); }, "made",
         "<folder>"},
        {"Lock", [](FileSystem& f) { f.lock("game\\mods\\cons\\switch.lck"); }, "switch.lck", ""},
        {"RemoveFile", [](FileSystem& f) { f.removeFile("game\\mods\\cons\\stat.inf"); },
         "stat.inf", "<missing>"},
        {"SetAside", [](FileSystem& f) { f.setAside("game\\mods\\cons\\stat.inf", ".aside"); },
         "stat.inf.aside", "the game's own"},
        {"ReadFile",
         [](FileSystem& f) {
             if (f.readFile("game\\mods\\cons\\stat.inf", 64) != "the game's own") {
                 throw RuntimeError(error_number::DeviceIo, "read another file");
             }
         },
         "stat.inf", "the game's own"},
    };
}

class HeldCallTest : public GameFolder, public ::testing::WithParamInterface<HeldCallCase> {};

// Once the folders are held, their names are not followed again: the game's Mods folder moved
// aside and a link to another folder put in its place (on Windows a held folder cannot be moved
// at all) changes nothing of where each call acts.
TEST_P(HeldCallTest, ActsInTheHeldFolderAfterItsNameIsSwappedForALink) {
    const HeldCallCase& row = GetParam();
    const std::unique_ptr<HeldFolder> game = files.holdFolder("game", FolderLink::Follow);
    const std::unique_ptr<HeldFolder> mods = files.holdFolder("game\\mods", FolderLink::Refuse);
    const std::unique_ptr<HeldFolder> cons =
        files.holdFolder("game\\mods\\cons", FolderLink::Refuse);
    std::error_code moved;
    fs::rename(at("game/Mods"), at("game/Mods.moved"), moved);
    std::string heldCons = "game/Mods/cons/";
    if (!moved) {
        heldCons = "game/Mods.moved/cons/";
        ASSERT_TRUE(link("elsewhere", "game/Mods"));
    }
#ifdef _WIN32
    EXPECT_TRUE(moved) << "a held folder was moved";
#else
    ASSERT_FALSE(moved) << moved.message();
#endif

    EXPECT_FALSE(errorOf([&] { row.call(files); }));

    EXPECT_EQ(folder.readFile(heldCons + row.file), row.expected);
    EXPECT_EQ(folder.readFile("elsewhere/cons/stat.inf"), "elsewhere");
    EXPECT_EQ(folder.readFile("elsewhere/cons/" + row.file),
              row.file == "stat.inf" ? "elsewhere" : "<missing>");
    EXPECT_EQ(folder.hiddenEntries("elsewhere/cons"), "");
}

INSTANTIATE_TEST_SUITE_P(Calls, HeldCallTest, ::testing::ValuesIn(heldCallCases()),
                         test_support::CaseName());

// ---- The sources of copies ----

// The switcher's Mods folder as its working directory, beside a private folder outside it.
class SwitcherFolder : public ::testing::Test {
  protected:
    SwitcherFolder() {
        folder.writeFile("Mods/cons/unbf.con", "unpure base");
        folder.writeFile("Mods/bf1942/init.con", "pure base");
        folder.writeFile("Mods/xpack1/mine.con", "the player's own");
        folder.writeFile("private/secret.con", "private");
        folder.writeFile("private/cons/unbf.con", "private");
#ifndef _WIN32
        ::chmod((folder.path() / "private/secret.con").c_str(), 0600);
        ::chmod((folder.path() / "private/cons/unbf.con").c_str(), 0600);
#endif
        fs::current_path(folder.path() / "Mods");
    }

    fs::path at(const std::string& relative) const {
        return folder.path() / relative;
    }

    TempWorkingFolder folder;
    NativeFileSystem files;
    std::unique_ptr<SymbolicLink> link;  // removed before the folder
};

struct SourceCase {
    std::string name;
    std::string place;   // what becomes a link, in the working folder's folder
    std::string target;  // where it leads
    bool refused = false;
    std::string copied;  // bf1942\init.con once copied
};

std::vector<SourceCase> sourceCases() {
    return {
        {"LinkToAPrivateFileOutside", "Mods/cons/unbf.con", "private/secret.con", true, ""},
        // A folder of the player's layout on another disk: its files are read there.
        {"ConsLinkedToAFolderElsewhere", "Mods/cons", "private/cons", false, "private"},
        {"LinkToAFileInsideMods", "Mods/cons/unbf.con", "Mods/xpack1/mine.con", false,
         "the player's own"},
    };
}

class CopySourceTest : public SwitcherFolder, public ::testing::WithParamInterface<SourceCase> {};

// A copy's source that is a link itself is read only where it leads inside the folder the
// program runs in: a link to a private file elsewhere would otherwise put it, readable to all,
// into init.con. A file under its own name in a folder the player linked elsewhere is read.
TEST_P(CopySourceTest, IsReadOnlyInsideTheFolderTheProgramRunsIn) {
    const SourceCase& row = GetParam();
    fs::remove_all(at(row.place));
    link = std::make_unique<SymbolicLink>(at(row.target), at(row.place));
    ASSERT_TRUE(link->made());

    for (const auto& copy : std::vector<std::function<void()>>{
             [&] { copyFile(files, "cons\\unbf.con", "bf1942\\init.con"); },
             [&] {
                 for (const StagedFile& staged :
                      files.stageCopies({{"cons\\unbf.con", "bf1942\\init.con"}})) {
                     files.moveOver(staged, "bf1942\\init.con");
                 }
             }}) {
        const std::optional<LinkRefusal> refusal = linkRefusalOf(copy);

        EXPECT_EQ(refusal.has_value(), row.refused);
        EXPECT_EQ(folder.readFile("Mods/bf1942/init.con"), row.refused ? "pure base" : row.copied);
        EXPECT_EQ(folder.hiddenEntries("Mods/bf1942"), "");
        if (refusal) {
            EXPECT_NE(std::string(refusal->what()).find("outside the game folder"),
                      std::string::npos)
                << refusal->what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, CopySourceTest, ::testing::ValuesIn(sourceCases()),
                         test_support::CaseName());

struct PlainSourceCase {
    std::string name;
    std::string place;   // what becomes a link, or empty for none
    std::string target;  // where it leads
    int error = 0;       // what the copy fails with, or 0
    bool refusal = false;
};

std::vector<PlainSourceCase> plainSourceCases() {
    return {
        {"PlainFile", "", "", 0, false},
        {"LinkToAFileInsideTheGame", "game/Mods/bf1942/init.con", "game/Mods/cons/stat.inf",
         error_number::PathFileAccess, false},
        {"ModFolderLinkedOutsideTheGame", "game/Mods/bf1942", "elsewhere",
         error_number::PathFileAccess, true},
    };
}

class PlainSourceTest : public GameFolder, public ::testing::WithParamInterface<PlainSourceCase> {};

// The game's own script, as setup reads it into the pure set: a plain file under its own name,
// inside the game folder held.
TEST_P(PlainSourceTest, IsReadOnlyAsAPlainFileInsideTheGameFolder) {
    const PlainSourceCase& row = GetParam();
    if (!row.place.empty()) {
        linkInPlaceOf(row.place, row.target);
    }
    const std::unique_ptr<HeldFolder> game = files.holdFolder("game", FolderLink::Follow);

    const auto copy = [&] {
        const StagedFile staged =
            files.stageCopyOfPlainFile("game\\mods\\bf1942\\init.con", "game\\mods\\cons\\p.con");
        files.moveOver(staged, "game\\mods\\cons\\p.con");
    };
    const std::optional<RuntimeError> error = errorOf(copy);

    EXPECT_EQ(error ? error->number() : 0, row.error) << (error ? error->what() : "");
    EXPECT_EQ(linkRefusalOf(copy).has_value(), row.refusal);
    EXPECT_EQ(folder.readFile("game/Mods/cons/p.con"),
              row.error == 0 ? "the game's script" : "<missing>");
    EXPECT_EQ(folder.hiddenEntries("game/Mods/cons"), "");
}

INSTANTIATE_TEST_SUITE_P(Sources, PlainSourceTest, ::testing::ValuesIn(plainSourceCases()),
                         test_support::CaseName());

}  // namespace
}  // namespace files
