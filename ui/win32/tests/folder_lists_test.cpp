#include "ui/win32/folder_lists.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/testing/case_name.h"
#include "files/testing/temp_folder.h"
#include "ui/win32/win32_ui.h"

namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL
using files::test_support::TempWorkingFolder;

// A directory list and a drive list as the dialogs have them, here as message-only windows,
// which need no display. Under Wine without a display a COMBOBOX cannot be made, so the drive
// list stays empty here; the end-to-end tests see it on a desktop.
class Lists {
  public:
    Lists() {
        m_folderList = CreateWindowExA(0, "LISTBOX", "", LBS_NOTIFY, 0, 0, 200, 200, HWND_MESSAGE,
                                       nullptr, GetModuleHandleA(nullptr), nullptr);
        m_driveList = CreateWindowExA(0, "COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 200, 200,
                                      HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(m_folderList, nullptr);
        m_lists = std::make_unique<ui::win32::FolderLists>(m_folderList, m_driveList);
        m_lists->folderChanged = [this](const std::string& folder) { changes.push_back(folder); };
        m_lists->folderUnreadable = [this](const std::string& message) {
            unreadable.push_back(message);
        };
    }
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;
    ~Lists() {
        m_lists.reset();
        DestroyWindow(m_folderList);
        DestroyWindow(m_driveList);
    }

    ui::win32::FolderLists& lists() { return *m_lists; }

    // The rows as shown, leading blanks (the indentation) included.
    std::vector<std::string> rows() const {
        std::vector<std::string> shown;
        const auto count = SendMessageA(m_folderList, LB_GETCOUNT, 0, 0);
        for (LRESULT row = 0; row < count; ++row) {
            std::string text(
                static_cast<std::size_t>(SendMessageA(m_folderList, LB_GETTEXTLEN, row, 0)), '\0');
            SendMessageA(m_folderList, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
            shown.push_back(text);
        }
        return shown;
    }
    std::string selectedRow() const {
        const auto row = SendMessageA(m_folderList, LB_GETCURSEL, 0, 0);
        return row < 0 ? "<none>" : rows().at(static_cast<std::size_t>(row));
    }
    // A double click on the row showing `text` (blanks aside).
    void doubleClick(const std::string& text) {
        const std::vector<std::string> shown = rows();
        for (std::size_t row = 0; row < shown.size(); ++row) {
            if (shown[row].substr(shown[row].find_first_not_of(' ')) == text) {
                SendMessageA(m_folderList, LB_SETCURSEL, row, 0);
                const auto handled = m_lists->command(MAKEWPARAM(0, LBN_DBLCLK),
                                                      reinterpret_cast<LPARAM>(m_folderList));
                EXPECT_TRUE(handled);
                return;
            }
        }
        ADD_FAILURE() << "no row " << text;
    }
    std::vector<std::string> changes;
    std::vector<std::string> unreadable;

  private:
    HWND m_folderList = nullptr;
    HWND m_driveList = nullptr;
    std::unique_ptr<ui::win32::FolderLists> m_lists;
};

std::string nativePath(const std::filesystem::path& path) {
    return path.string();
}

std::string lastName(const std::filesystem::path& path) {
    return path.filename().string();
}

class FolderListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder.makeFolder("beta");
        m_folder.makeFolder("Alpha");
        m_folder.makeFolder("Gamma/inner");
        m_folder.writeFile("a-file.txt", "not a folder");
    }

    TempWorkingFolder m_folder;
};

TEST_F(FolderListsTest, StartsAtTheWorkingDirectoryWithItsSubfoldersSortedWithoutCase) {
    Lists lists;
    const std::string here = nativePath(std::filesystem::current_path());
    EXPECT_EQ(lists.lists().folder(), here);
    const std::vector<std::string> rows = lists.rows();
    ASSERT_GE(rows.size(), 4U);
    const std::size_t depth = rows.size() - 4;  // the ancestors, the root first
    EXPECT_EQ(rows[depth], std::string(depth, ' ') + lastName(m_folder.path()));
    const std::string indent(depth + 1, ' ');
    EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
              (std::vector<std::string>{indent + "Alpha", indent + "beta", indent + "Gamma"}));
    EXPECT_EQ(rows.front(), here.substr(0, 3));  // "C:\"
    EXPECT_EQ(lists.selectedRow(), rows[depth]);
    EXPECT_TRUE(lists.changes.empty());
}

TEST_F(FolderListsTest, DoubleClicksMoveDownAndUpAndReportEachChange) {
    Lists lists;
    const std::string here = nativePath(std::filesystem::current_path());
    lists.doubleClick("Gamma");
    EXPECT_EQ(lists.lists().folder(), here + "\\Gamma");
    EXPECT_EQ(lists.rows().back(), std::string(lists.rows().size() - 1, ' ') + "inner");
    lists.doubleClick(lastName(m_folder.path()));
    EXPECT_EQ(lists.lists().folder(), here);
    // A double click on the current folder changes nothing and reports nothing.
    lists.doubleClick(lastName(m_folder.path()));
    EXPECT_EQ(lists.changes, (std::vector<std::string>{here + "\\Gamma", here}));
    EXPECT_TRUE(lists.unreadable.empty());
}

TEST_F(FolderListsTest, AFolderGoneSinceListedIsReportedAndTheListsStay) {
    Lists lists;
    const std::string here = nativePath(std::filesystem::current_path());
    const std::vector<std::string> before = lists.rows();
    std::filesystem::remove(m_folder.path() / "beta");
    lists.doubleClick("beta");
    EXPECT_EQ(lists.lists().folder(), here);
    ASSERT_EQ(lists.unreadable.size(), 1U);
    EXPECT_EQ(lists.unreadable[0], "Can't open " + here + "\\beta: there is no such folder");
    EXPECT_TRUE(lists.changes.empty());
    // The list is read afresh: the folder that is gone is no longer offered.
    EXPECT_EQ(lists.rows().size(), before.size() - 1);
}

// Choosing a drive in the drive list, named as the list names it ("c:"), from the working
// directory. Under Wine the drives are c: and z: (/); no drive q: is there.
struct DriveCase {
    const char* name;
    // The drive chosen, from the lists' own drive ("c:" for "C:\\...").
    std::function<std::string(const std::string& ownDrive)> drive;
    bool moves;              // the lists move to the drive and report it
    const char* unreadable;  // the message, or nothing
};

class ChoosingADrive : public ::testing::TestWithParam<DriveCase> {
  protected:
    TempWorkingFolder m_folder;
};

TEST_P(ChoosingADrive, MovesTheListsOrTellsWhyNot) {
    const DriveCase& c = GetParam();
    Lists lists;
    const std::string here = nativePath(std::filesystem::current_path());
    const std::string ownDrive{static_cast<char>(std::tolower(static_cast<unsigned char>(here[0]))),
                               ':'};
    const std::string drive = c.drive(ownDrive);

    lists.lists().chooseDrive(drive);

    if (c.moves) {
        ASSERT_EQ(lists.changes.size(), 1U);
        EXPECT_EQ(std::tolower(static_cast<unsigned char>(lists.lists().folder()[0])), drive[0]);
        EXPECT_EQ(lists.changes[0], lists.lists().folder());
    } else {
        EXPECT_EQ(lists.lists().folder(), here);
        EXPECT_TRUE(lists.changes.empty());
    }
    EXPECT_EQ(lists.unreadable,
              c.unreadable ? std::vector<std::string>{c.unreadable} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Drives, ChoosingADrive,
    ::testing::Values(
        // The message names the drive by its letter, with one colon before the reason.
        DriveCase{"ADriveThatIsNotThere", [](const std::string&) { return std::string("q:"); },
                  false, "Can't read drive q: there is no such folder"},
        DriveCase{"TheListsOwnDriveChangesNothing", [](const std::string& own) { return own; },
                  false, nullptr},
        DriveCase{"AnotherDriveMovesTheLists",
                  [](const std::string& own) { return std::string(own == "z:" ? "c:" : "z:"); },
                  true, nullptr}),
    files::test_support::CaseName());

TEST(Twips, FifteenToAPixelAtTheScreensDpi) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (const int twips : {0, 15, 255, 1770, 3390}) {
        EXPECT_EQ(ui::win32::twipsToPixels(twips), MulDiv(twips, dpi, 1440)) << twips;
    }
    if (dpi == 96) {
        EXPECT_EQ(ui::win32::twipsToPixels(1770), 118);
        EXPECT_EQ(ui::win32::twipsToPixels(585), 39);
    }
}

}  // namespace
