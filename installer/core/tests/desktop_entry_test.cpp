// The switcher's menu entry: built on POSIX systems only, where setup writes it.
#include "installer/core/desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/runtime_error.h"
#include "files/testing/error_number_of.h"
#include "files/testing/temp_folder.h"
#include "installer/core/deployment.h"
#include "installer/core/testing/fake_menu_entry_folder.h"
#include "installer/core/xdg_menu_entry_folder.h"
#include "ui/core/testing/recording_message_box.h"

namespace {

namespace fs = std::filesystem;
using files::test_support::TempWorkingFolder;
using installer::applicationsFolderFrom;
using installer::kSwitcherEntryName;
using installer::switcherDesktopEntry;
using installer::writeSwitcherMenuEntry;
using installer::test_support::FakeMenuEntryFolder;

// ---- Reading an entry back, as a desktop does by the Desktop Entry rules --------------------

// The lines of the [Desktop Entry] group, "Key=value", without comments.
std::vector<std::string> keyLines(const std::string& entry) {
    std::vector<std::string> lines;
    std::istringstream in(entry);
    std::string line;
    // Lines ahead of the first group header belong to no group, so they are dropped until a header
    // turns this on.
    bool inGroup = false;
    while (std::getline(in, line)) {
        // The empty test has to come first, because front() on an empty string is undefined. A
        // comment is recognised by '#' in the first column.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // A header of another group, such as "[Desktop Action x]", turns collecting off again, so
        // a key of the same name there is not taken for one of the entry's own.
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (inGroup) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A string value with its escapes undone: \s \n \t \r \\.
std::string unescaped(const std::string& raw) {
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing after it to escape and is kept. That test also
        // keeps the ++i below inside the string.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        const char next = raw[++i];
        // The two strings run in parallel: the position of the letter in the first is the position
        // of its meaning in the second. For \t the letter is at 2, and meanings[2] is the tab.
        const std::string escapes = "sntr";
        const std::string meanings = " \n\t\r";
        const std::size_t at = escapes.find(next);
        value += at == std::string::npos ? next : meanings[at];
    }
    return value;
}

// The value of `key`, unescaped; nothing when the key is not there, and a test failure when it
// is there twice.
std::optional<std::string> valueOf(const std::string& entry, const std::string& key) {
    std::optional<std::string> found;
    for (const std::string& line : keyLines(entry)) {
        // With 0 as the start position rfind can match only at the beginning of the line. The "="
        // is part of the match, so asking for "Exec" finds neither "TryExec=" nor a longer key
        // that begins with "Exec".
        if (line.rfind(key + "=", 0) == 0) {
            // The check is not fatal: after a duplicate the loop goes on, and the last value is
            // the one returned.
            EXPECT_FALSE(found.has_value()) << key << " twice in\n" << entry;
            found = unescaped(line.substr(key.size() + 1));
        }
    }
    return found;
}

// The arguments of an Exec value (already string-unescaped): quoted arguments with \" \` \$
// and \\ undone, "%%" read as "%". A field code, a reserved character outside quotes, or a
// ` or $ that is not escaped inside them fails the test.
std::vector<std::string> execArguments(const std::string& exec) {
    // A small scanner with one index: i rests at the start of an argument or on a space at the
    // head of the outer loop. As an example, the value "/games/\$HOME/Mods/kordex", with its
    // quotes, gives the single argument /games/$HOME/Mods/kordex.
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < exec.size()) {
        // A run of spaces is skipped one at a time and adds no empty argument.
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        if (exec[i] == '"') {
            // The loop starts behind the opening quote and stops at the first quote that is not
            // escaped; an escaped one is stepped over together with its backslash.
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size()) {
                    // Moves on to the escaped character, which the shared append below then adds
                    // without its backslash.
                    ++i;
                    EXPECT_NE(std::string("\"`$\\").find(exec[i]), std::string::npos)
                        << "an undefined escape in " << exec;
                } else if (exec[i] == '`' || exec[i] == '$') {
                    ADD_FAILURE() << "an unescaped " << exec[i] << " in quotes in " << exec;
                } else if (exec[i] == '%') {
                    // Reading one past the last character is defined for a const std::string and
                    // gives a null character, so a lone % at the end fails the expectation here.
                    EXPECT_EQ(exec[i + 1], '%') << "a field code in " << exec;
                    ++i;
                }
                // By now i stands on the character that counts: the second of an escape or of
                // "%%", or the plain character itself.
                argument += exec[i];
            }
            // The loop ends either on the closing quote or at the end of the text, and the index
            // tells which. The step after it passes over the quote.
            EXPECT_LT(i, exec.size()) << "an unterminated quote in " << exec;
            ++i;
        } else {
            // An unquoted argument runs to the next space. A quote inside it does not open a
            // quoted part but fails as a reserved character.
            for (; i < exec.size() && exec[i] != ' '; ++i) {
                // The % is in this list too, so outside quotes even "%%" fails the test.
                EXPECT_EQ(std::string("\"'\\><~|&;$*?#()`%").find(exec[i]), std::string::npos)
                    << "a reserved character outside quotes in " << exec;
                argument += exec[i];
            }
        }
        // Reached for an empty pair of quotes as well, which therefore counts as one empty
        // argument.
        arguments.push_back(argument);
    }
    return arguments;
}

// ---- The applications folder ---------------------------------------------------------------

TEST(ApplicationsFolderTest, FollowsTheXdgBaseDirectoryRules) {
    // A null pointer is an unset variable, which differs from one set to the empty string. An
    // expected nullopt means that no folder can be named.
    struct Case {
        const char* xdgDataHome;
        const char* home;
        std::optional<std::string> expected;
    };
    // XDG_DATA_HOME counts only when it is an absolute path; empty or relative, it is passed over
    // for HOME with "/.local/share" added. HOME has to be absolute as well, so "player" gives no
    // folder. The slash at the end of "/data/home/" must not be doubled in the result.
    const std::vector<Case> cases = {
        {"/data/home", "/home/player", "/data/home/applications"},
        {"/data/home/", "/home/player", "/data/home/applications"},
        {nullptr, "/home/player", "/home/player/.local/share/applications"},
        {"", "/home/player", "/home/player/.local/share/applications"},
        {"relative/data", "/home/player", "/home/player/.local/share/applications"},
        {"/data/home", nullptr, "/data/home/applications"},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
        {"", "player", std::nullopt},
    };
    for (const Case& c : cases) {
        // A null pointer must not be added to a std::string, so an unset variable is shown as
        // "<unset>".
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdgDataHome ? c.xdgDataHome : "<unset>") +
                     " HOME=" + (c.home ? c.home : "<unset>"));
        EXPECT_EQ(applicationsFolderFrom(c.xdgDataHome, c.home), c.expected);
    }
}

// ---- The entry's text ----------------------------------------------------------------------

TEST(SwitcherDesktopEntryTest, StartsTheSwitcherInItsModsFolder) {
    // The space in "Battlefield 1942" matters: Exec has to quote the path to keep it one argument,
    // while TryExec and Path hold it bare.
    const std::string mods = "/home/player/games/Battlefield 1942/Mods";
    const std::optional<std::string> entry = switcherDesktopEntry(mods, mods + "/kordex");
    ASSERT_TRUE(entry.has_value());

    // The group header is 15 characters and its newline the 16th, so nothing, not even a comment,
    // may stand before it.
    EXPECT_EQ(entry->substr(0, 16), "[Desktop Entry]\n");
    EXPECT_EQ(valueOf(*entry, "Type"), "Application");
    EXPECT_EQ(valueOf(*entry, "Name"), "Torvane Switcher");
    // valueOf undoes the string escapes but not the quoting of Exec, so the quotes are still in
    // the value here.
    EXPECT_EQ(valueOf(*entry, "Exec"), "\"" + mods + "/kordex\"");
    EXPECT_EQ(valueOf(*entry, "TryExec"), mods + "/kordex");
    EXPECT_EQ(valueOf(*entry, "Path"), mods);
    EXPECT_EQ(valueOf(*entry, "Icon"), "kordex");
    EXPECT_EQ(valueOf(*entry, "Terminal"), "false");
    // The mark by which a later setup knows its own entry; the tests of writing below depend on it
    // to tell which entries may be replaced.
    EXPECT_EQ(valueOf(*entry, "X-Kordex-Written-By"), "setup");
    EXPECT_EQ(entry->back(), '\n');
}

// Writes each path into an entry and reads it back with the helpers above. Exec has two layers to
// undo, string escapes first and then argument quoting: four backslashes in the file become two in
// valueOf and one in execArguments. Path and TryExec have the first layer only.
TEST(SwitcherDesktopEntryTest, EveryFolderNameReadsBackAsItIs) {
    // These names hold what one of the two layers treats specially: quotes, backticks, dollar
    // signs, backslashes, percent signs that look like field codes, shell characters, letters
    // outside ASCII, and spaces at the start and end of a name.
    const std::vector<std::string> folders = {
        "/games/bf/Mods",
        "/home/player/.wine/drive_c/Program Files/EA GAMES/Battlefield 1942/Mods",
        "/games/$HOME/Mods",
        "/games/back\\slash/Mods",
        "/games/two\\\\slashes/Mods",
        "/games/\"quoted\"/Mods",
        "/games/`tick`/Mods",
        "/games/100%/Mods",
        "/games/%f %u %%/Mods",
        "/games/it's; #1 (a|b) & <c> * ? ~/Mods",
        "/games/Schlacht um Mittelerde \xc3\xbc \xe2\x82\xac \xf0\x9f\x8e\xae/Mods",
        "/games/ trailing space /Mods ",
    };
    for (const std::string& mods : folders) {
        SCOPED_TRACE(mods);
        const std::string program = mods + "/kordex";
        const std::optional<std::string> entry = switcherDesktopEntry(mods, program);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(valueOf(*entry, "Path"), mods);
        EXPECT_EQ(valueOf(*entry, "TryExec"), program);
        const std::optional<std::string> exec = valueOf(*entry, "Exec");
        ASSERT_TRUE(exec.has_value());
        // Comparing the whole list also proves that there is just one argument; a space left
        // unquoted would split the path into several.
        EXPECT_EQ(execArguments(*exec), std::vector<std::string>{program});
    }
}

TEST(SwitcherDesktopEntryTest, RefusesFolderNamesAnEntryCannotHold) {
    // Control characters and byte sequences that are not well-formed UTF-8. The name with the null
    // character is built with its length of 5, since a plain literal would end at "nul".
    const std::vector<std::string> names = {
        "new\nline",
        "tab\there",
        "carriage\rreturn",
        std::string("nul\0l", 5),
        "delete\x7f",
        "latin1 \xfc",
        "lone \xc3",
        "overlong \xc0\xaf",
        "overlong \xe0\x80\xaf",
        "surrogate \xed\xa0\x80",
        "beyond \xf4\x90\x80\x80",
        "c1 control \xc2\x85",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The bad name is tried once in the mods folder and once in the program's path. The other
        // argument is a good path both times, so the refusal can come only from the bad one.
        EXPECT_EQ(switcherDesktopEntry("/games/" + name + "/Mods", "/games/Mods/kordex"),
                  std::nullopt);
        EXPECT_EQ(switcherDesktopEntry("/games/Mods", "/games/" + name + "/kordex"), std::nullopt);
    }
}

// ---- Writing it after a deployment ---------------------------------------------------------

// The installer's working directory with a game folder whose mod folder is spelt "Mods", as
// the game spells it, holding an installed switcher.
class WriteSwitcherMenuEntryTest : public ::testing::Test {
  protected:
    // Runs before each test, as GoogleTest makes a new fixture for every one, so no entry or count
    // is carried over. The tests can pass the relative "game" because the temporary folder is the
    // working directory.
    WriteSwitcherMenuEntryTest() { m_folder.writeFile("game/Mods/" + switcher(), "switcher"); }

    static std::string switcher() { return installer::switcherFileName(); }
    std::string mods() const { return (m_folder.path() / "game" / "Mods").string(); }
    std::string entry() const { return m_applications.entry(kSwitcherEntryName); }
    // Built with the function that the tests above check, so the tests here are about which paths
    // go into the entry and whether it is written, not about its text. value() throws if the
    // temporary folder's name cannot be held in an entry.
    std::string expectedEntry() const {
        return switcherDesktopEntry(mods(), mods() + "/" + switcher()).value();
    }

    TempWorkingFolder m_folder;
    FakeMenuEntryFolder m_applications;
};

TEST_F(WriteSwitcherMenuEntryTest, WritesTheEntryForTheModsFolderAsTheGameSpellsIt) {
    EXPECT_EQ(writeSwitcherMenuEntry(m_applications, "game"), std::nullopt);

    EXPECT_EQ(entry(), expectedEntry());
    EXPECT_EQ(valueOf(entry(), "Path"), mods());
    // The look at an existing entry has to pass on the size limit, so that a huge file is not read
    // whole.
    EXPECT_EQ(m_applications.lastMaxBytes(), installer::kMaxEntryBytes);
}

TEST_F(WriteSwitcherMenuEntryTest, GameFolderGivenAbsoluteOrWithATrailingBackslash) {
    // On POSIX a backslash is an ordinary character in a file name, so "game\" names the folder
    // only if the code treats it as a separator. Whatever the spelling, the entry must hold the
    // same absolute path.
    for (const std::string& installDir :
         {m_folder.path().string() + "/game", std::string("game\\"), std::string("./game/")}) {
        SCOPED_TRACE(installDir);
        // A new one for each spelling, so that each starts without an entry and a failed write
        // cannot hide behind the entry of the round before.
        FakeMenuEntryFolder applications;
        EXPECT_EQ(writeSwitcherMenuEntry(applications, installDir), std::nullopt);
        EXPECT_EQ(applications.entry(kSwitcherEntryName), expectedEntry());
    }
}

TEST_F(WriteSwitcherMenuEntryTest, InstallingAgainReplacesSetupsOwnEntry) {
    // It names another folder, so finding the expected entry afterwards proves that the text was
    // replaced and not merely kept.
    const std::string earlier =
        switcherDesktopEntry("/old/game/Mods", "/old/game/Mods/kordex").value();
    // The mark alone decides: it is also found before a carriage return, without a newline at the
    // end, and without a group header.
    for (const std::string& own :
         std::vector<std::string>{earlier, "[Desktop Entry]\r\nX-Kordex-Written-By=setup\r\n",
                                  "X-Kordex-Written-By=setup"}) {
        SCOPED_TRACE(own);
        m_applications.put(kSwitcherEntryName, own);

        EXPECT_EQ(writeSwitcherMenuEntry(m_applications, "game"), std::nullopt);

        EXPECT_EQ(entry(), expectedEntry());
    }
}

TEST_F(WriteSwitcherMenuEntryTest, AnEntrySetupDidNotWriteIsLeftAsItIs) {
    // None of these has the mark as a line of its own: it is missing, behind a comment sign, part
    // of a longer value, or behind a space. An empty file does not count as setup's entry either.
    const std::vector<std::string> others = {
        "[Desktop Entry]\nType=Application\nName=My own kordex\nExec=/opt/mine/kordex\n",
        "[Desktop Entry]\n# X-Kordex-Written-By=setup\n",
        "[Desktop Entry]\nX-Kordex-Written-By=setup2\n",
        "[Desktop Entry]\n X-Kordex-Written-By=setup\n",
        "",
    };
    for (const std::string& other : others) {
        SCOPED_TRACE(other);
        m_applications.put(kSwitcherEntryName, other);

        const std::optional<std::string> message = writeSwitcherMenuEntry(m_applications, "game");

        ASSERT_TRUE(message.has_value());
        EXPECT_NE(message->find(std::string(FakeMenuEntryFolder::kLocation) + "/kordex.desktop"),
                  std::string::npos)
            << *message;
        EXPECT_NE(message->find("left as it is"), std::string::npos) << *message;
        EXPECT_EQ(entry(), other);
    }
    // Counted over all the rounds, so even writing back the same text would show.
    EXPECT_EQ(m_applications.replacements(), 0);
}

TEST_F(WriteSwitcherMenuEntryTest, AnEntryThatCannotBeReadIsLeftAsItIs) {
    m_applications.put(kSwitcherEntryName, "a link, a folder, a pipe or a huge file");
    // When the read fails nobody can tell whose entry it is, so the code must report the error and
    // leave the entry alone, not treat it as missing and write over it.
    m_applications.failReadsWith(files::error_number::PathFileAccess);

    const std::optional<std::string> message = writeSwitcherMenuEntry(m_applications, "game");

    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("injected fault"), std::string::npos) << *message;
    EXPECT_EQ(m_applications.replacements(), 0);
    EXPECT_EQ(entry(), "a link, a folder, a pipe or a huge file");
}

TEST_F(WriteSwitcherMenuEntryTest, AFailedWriteIsReported) {
    m_applications.failReplacementsWith(files::error_number::DiskFull);

    const std::optional<std::string> message = writeSwitcherMenuEntry(m_applications, "game");

    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("cannot be written"), std::string::npos) << *message;
    EXPECT_NE(message->find("injected fault: replace kordex.desktop"), std::string::npos)
        << *message;
    EXPECT_EQ(entry(), "<missing>");
}

TEST_F(WriteSwitcherMenuEntryTest, NoEntryWithoutTheInstalledSwitcher) {
    // The first folder does not exist. The second does, but it is the mods folder itself and has
    // none inside it, so no switcher is found there.
    for (const std::string installDir : {"no such game", "game\\Mods"}) {
        SCOPED_TRACE(installDir);
        const std::optional<std::string> message =
            writeSwitcherMenuEntry(m_applications, installDir);
        ASSERT_TRUE(message.has_value());
        EXPECT_NE(message->find(installDir + "\\mods"), std::string::npos) << *message;
    }
    // Zero reads show that the switcher is looked for before the menu folder is touched.
    EXPECT_EQ(m_applications.reads(), 0);
    EXPECT_EQ(m_applications.replacements(), 0);
}

// ---- The real applications folder ----------------------------------------------------------

class XdgMenuEntryFolderTest : public ::testing::Test {
  protected:
    fs::path applications() const { return m_folder.path() / "data" / "applications"; }
    // lstat looks at the path itself and does not follow a link. The mask drops the file type and
    // keeps the permission bits; if lstat fails, the zeroed struct gives 0 and the failure is
    // recorded.
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

    TempWorkingFolder m_folder;
};

TEST_F(XdgMenuEntryFolderTest, ReplaceMakesTheMissingFoldersAndWritesTheEntry) {
    installer::XdgMenuEntryFolder folder(applications());

    folder.replace("kordex.desktop", "[Desktop Entry]\nName=one\n");

    EXPECT_EQ(m_folder.readFile("data/applications/kordex.desktop"), "[Desktop Entry]\nName=one\n");
    // The entry is readable by others, while the two folders that replace had to create are open
    // to their owner alone.
    EXPECT_EQ(modeOf(applications() / "kordex.desktop"), 0644U);
    EXPECT_EQ(modeOf(applications()), 0700U);
    EXPECT_EQ(modeOf(m_folder.path() / "data"), 0700U);
    // No hidden file, such as a temporary one used for the write, may be left beside the entry.
    EXPECT_EQ(m_folder.hiddenEntries("data/applications"), "");
}

TEST_F(XdgMenuEntryFolderTest, ReplacePutsANewFileInPlaceAndLeavesNothingBeside) {
    m_folder.writeFile("data/applications/kordex.desktop", "old entry\n");
    m_folder.writeFile("data/applications/other.desktop", "the player's\n");
    // A second name for the old file: a new file renamed into place leaves it as it was, where
    // writing into the old file would change both.
    fs::create_hard_link(applications() / "kordex.desktop", m_folder.path() / "old-entry");
    installer::XdgMenuEntryFolder folder(applications());

    folder.replace("kordex.desktop", "new entry\n");

    EXPECT_EQ(m_folder.readFile("data/applications/kordex.desktop"), "new entry\n");
    EXPECT_EQ(m_folder.readFile("old-entry"), "old entry\n");
    EXPECT_EQ(m_folder.readFile("data/applications/other.desktop"), "the player's\n");
    EXPECT_EQ(m_folder.hiddenEntries("data/applications"), "");
}

TEST_F(XdgMenuEntryFolderTest, ReplaceFailsWhereTheFolderIsAFile) {
    m_folder.writeFile("data", "a file where a folder should be");
    installer::XdgMenuEntryFolder folder(applications());

    EXPECT_EQ(
        files::test_support::errorNumberOf([&] { folder.replace("kordex.desktop", "entry\n"); }),
        files::error_number::PathNotFound);

    EXPECT_EQ(m_folder.readFile("data"), "a file where a folder should be");
}

TEST_F(XdgMenuEntryFolderTest, ReadGivesOnlyAPlainFileOfBoundedSize) {
    m_folder.writeFile("data/applications/plain.desktop", "[Desktop Entry]\n");
    m_folder.writeFile("data/applications/long.desktop", std::string(5000, 'x'));
    // The target carries setup's mark, so if read followed the link below, the link would pass for
    // setup's own entry and could be replaced.
    m_folder.writeFile("target.desktop", "X-Kordex-Written-By=setup\n");
    m_folder.makeFolder("data/applications/folder.desktop");
    fs::create_symlink(m_folder.path() / "target.desktop", applications() / "link.desktop");
    // The pipe has no writer, so an ordinary blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo((applications() / "pipe.desktop").c_str(), 0600), 0);
    installer::XdgMenuEntryFolder folder(applications());

    EXPECT_EQ(folder.read("plain.desktop", 4096), "[Desktop Entry]\n");
    // The limit is inclusive: 5000 bytes pass at a limit of 5000, and the same file is refused at
    // 4096 below.
    EXPECT_EQ(folder.read("long.desktop", 5000), std::string(5000, 'x'));
    // A missing file or folder is nullopt and not an exception, so a caller can tell "nothing
    // there yet" from "there, but not readable".
    EXPECT_EQ(folder.read("missing.desktop", 4096), std::nullopt);
    EXPECT_EQ(installer::XdgMenuEntryFolder(m_folder.path() / "none").read("x.desktop", 4096),
              std::nullopt);
    // A pipe is not waited on: the read fails at once, like the other things that are not
    // plain files or are too long to be setup's entry.
    for (const char* name : {"long.desktop", "folder.desktop", "link.desktop", "pipe.desktop"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(folder.read(name, 4096), files::RuntimeError);
    }
}

// ---- The wizard's step: the folder from the environment ------------------------------------

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnvironment final {
  public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests run on one thread
        if (const char* old = std::getenv(name)) {
            // Copied into a string, since the pointer from getenv may no longer be valid once the
            // variable is changed.
            m_old = old;
        }
        set(value);
    }
    // A copy would put the old value back a second time, possibly over a later change.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    // A variable that was unset before is removed again, not left as an empty string.
    ~ScopedEnvironment() { set(m_old ? m_old->c_str() : nullptr); }

  private:
    void set(const char* value) {
        // NOLINTBEGIN(concurrency-mt-unsafe): the tests run on one thread
        if (value != nullptr) {
            ::setenv(m_name, value, 1);
        } else {
            ::unsetenv(m_name);
        }
        // NOLINTEND(concurrency-mt-unsafe)
    }

    // The pointer is kept and not the text, so the name must outlive the object; the tests pass
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(WriteSwitcherMenuEntryTest, AddSwitcherToMenuWritesIntoTheFolderTheEnvironmentNames) {
    const std::string home = (m_folder.path() / "home").string();
    {
        // The two objects are destroyed at the end of the block, before the file is read, so a
        // failing check below leaves the environment as it was.
        const ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
        const ScopedEnvironment homeVariable("HOME", home.c_str());
        EXPECT_EQ(installer::addSwitcherToMenu("game"), std::nullopt);
    }
    EXPECT_EQ(m_folder.readFile("home/.local/share/applications/kordex.desktop"), expectedEntry());

    {
        // The temporary path lives until the end of this declaration, which is long enough because
        // setenv copies the value. HOME is set as well, so the test shows that XDG_DATA_HOME goes
        // first.
        const ScopedEnvironment xdg("XDG_DATA_HOME", (m_folder.path() / "xdg").c_str());
        const ScopedEnvironment homeVariable("HOME", home.c_str());
        EXPECT_EQ(installer::addSwitcherToMenu("game"), std::nullopt);
    }
    EXPECT_EQ(m_folder.readFile("xdg/applications/kordex.desktop"), expectedEntry());
}

TEST_F(WriteSwitcherMenuEntryTest, AddSwitcherToMenuWithoutAHomeTellsThePlayer) {
    // Declared outside the block so that the checks run after both variables are restored.
    std::optional<std::string> message;
    {
        const ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
        const ScopedEnvironment home("HOME", nullptr);
        message = installer::addSwitcherToMenu("game");
    }
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("no menu entry"), std::string::npos);
}

}  // namespace
