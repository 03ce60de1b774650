// The registry reader over a key of the test's own, under HKEY_CURRENT_USER, and over the two
// views of HKEY_LOCAL_MACHINE where the test may write there (Wine's prefix; an administrator).
#include "installer/win32/registry_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace installer::win32 {
namespace {

using View = RegistryReader::View;

// A key of the test's own, deleted with everything below it when the test ends.
class TestKey final {
  public:
    // RegCreateKeyExA opens the key if it already exists, so one left by an earlier run does not
    // stop the test. The handle is closed at once, since write opens its own.
    TestKey(HKEY root, std::string path, REGSAM view = 0)
        : m_root(root), m_path(std::move(path)), m_view(view) {
        HKEY key = nullptr;
        m_made = RegCreateKeyExA(m_root, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | m_view,
                                 nullptr, &key, nullptr) == ERROR_SUCCESS;
        if (m_made) {
            RegCloseKey(key);
        }
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    ~TestKey() {
        // A key that was never made is left alone.
        if (m_made) {
            RegDeleteTreeA(m_root, m_path.c_str());
            RegDeleteKeyExA(m_root, m_path.c_str(), m_view, 0);
        }
    }

    // Ask before writing: the tests under HKEY_CURRENT_USER require it, while the one under
    // HKEY_LOCAL_MACHINE skips itself without it.
    bool made() const { return m_made; }
    const std::string& path() const { return m_path; }

    // Writes a value into the key or a subkey of it ("" for the key itself).
    void write(const std::string& subkey, const std::string& name, DWORD type,
               const std::string& bytes) const {
        const std::string path = subkey.empty() ? m_path : m_path + "\\" + subkey;
        HKEY key = nullptr;
        // Creates the subkey if it is missing, in the same view as the key itself. A failed
        // ASSERT_EQ returns from write only; the calling test is marked failed but runs on.
        ASSERT_EQ(RegCreateKeyExA(m_root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | m_view,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The bytes go in exactly as given and no NUL is added, so a test can store text with or
        // without one.
        ASSERT_EQ(
            RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }

  private:
    HKEY m_root;
    std::string m_path;
    REGSAM m_view;
    bool m_made = false;
};

// Text as programs usually store it: "D:\BF" becomes 6 bytes. The NUL is built by count because
// appending the literal "\0" would add nothing.
std::string withNul(const std::string& text) {
    return text + std::string(1, '\0');
}

// Shared by the tests under HKEY_CURRENT_USER, each of which creates and deletes it, so they must
// not run at the same time.
const char* const kTestKeyPath = "Software\\Kordex registry reader test";

TEST(Win32RegistryReader, ListsTheSubkeysOfAKey) {
    TestKey key(HKEY_CURRENT_USER, kTestKeyPath);
    ASSERT_TRUE(key.made());
    key.write("{F8E2A0C1}", "DisplayName", REG_SZ, withNul("Battlefield 1942"));
    key.write("Other Game", "DisplayName", REG_SZ, withNul("Other"));
    Win32RegistryReader registry(HKEY_CURRENT_USER);

    // The key was made without a view flag. It is still found through the 32-bit view, because
    // Windows keeps HKEY_CURRENT_USER\Software common to both views.
    std::vector<std::string> names = registry.subkeyNames(View::Bits32, key.path());
    // The registry promises no order of names. Sorted by byte, "Other Game" comes before
    // "{F8E2A0C1}", as 'O' is 0x4F and '{' is 0x7B.
    std::sort(names.begin(), names.end());

    EXPECT_EQ(names, (std::vector<std::string>{"Other Game", "{F8E2A0C1}"}));
    // A key without subkeys and a key that does not exist give the same empty list.
    EXPECT_EQ(registry.subkeyNames(View::Bits32, key.path() + "\\Other Game"),
              std::vector<std::string>{});
    EXPECT_EQ(registry.subkeyNames(View::Bits32, key.path() + "\\missing"),
              std::vector<std::string>{});
}

// One stored value and what the reader should make of it; nullopt means refused. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct ValueCase {
    const char* name;
    DWORD type;
    std::string bytes;
    std::optional<std::string> expected;
};

class Win32RegistryValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Win32RegistryValue, IsReadAsTextWithinItsLimit) {
    TestKey key(HKEY_CURRENT_USER, kTestKeyPath);
    ASSERT_TRUE(key.made());
    key.write("", "Path", GetParam().type, GetParam().bytes);
    Win32RegistryReader registry(HKEY_CURRENT_USER);

    // Three reads on one key: the value itself, a value that is not there, and a key that is not
    // there. The last two must give nullopt whatever the row stored.
    EXPECT_EQ(registry.stringValue(View::Bits32, key.path(), "Path"), GetParam().expected);
    EXPECT_EQ(registry.stringValue(View::Bits32, key.path(), "Missing"), std::nullopt);
    EXPECT_EQ(registry.stringValue(View::Bits32, key.path() + "\\missing", "Path"), std::nullopt);
}

// The longest text accepted. With its NUL it takes kMaxValueBytes + 1 bytes and fills the reader's
// buffer exactly; one more 'x' no longer fits.
const std::string kLongest(RegistryReader::kMaxValueBytes, 'x');

// The rows cover stored text with and without a NUL, both sides of the length limit, and types
// that are not text. The number and the list pass their byte counts, 4 and 5, because a string
// built from the bare literal would stop at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Values, Win32RegistryValue,
    ::testing::Values(
        ValueCase{"Text", REG_SZ, withNul("D:\\Games\\BF1942\\"), "D:\\Games\\BF1942\\"},
        ValueCase{"TextWithoutItsNul", REG_SZ, "D:\\BF", "D:\\BF"},
        ValueCase{"EmptyText", REG_SZ, withNul(""), ""},
        ValueCase{"ExpandableTextUnexpanded", REG_EXPAND_SZ, withNul("%ProgramFiles%\\BF"),
                  "%ProgramFiles%\\BF"},
        ValueCase{"TheLongestText", REG_SZ, withNul(kLongest), kLongest},
        ValueCase{"TextTooLong", REG_SZ, withNul(kLongest + "x"), std::nullopt},
        ValueCase{"TextFarTooLong", REG_SZ, withNul(std::string(100000, 'x')), std::nullopt},
        ValueCase{"NumberIsNoText", REG_DWORD, std::string("\x01\x00\x00\x00", 4), std::nullopt},
        ValueCase{"ListIsNoText", REG_MULTI_SZ, std::string("a\0b\0\0", 5), std::nullopt}),
    [](const ::testing::TestParamInfo<ValueCase>& row) { return std::string(row.param.name); });

// A 32-bit program's entries are in the 32-bit view; the reader reads each view as asked.
TEST(Win32RegistryReader, ReadsTheViewAskedFor) {
    // IsWow64Process reports TRUE for a 32-bit process on 64-bit Windows, so the test goes on only
    // there.
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) == 0 || wow64 == FALSE) {
        GTEST_SKIP() << "a 32-bit system has one view";
    }
    // Under HKEY_LOCAL_MACHINE\SOFTWARE each view has its own keys, so a key made in the 64-bit
    // view does not appear in the 32-bit one.
    TestKey in64(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kordex registry reader test", KEY_WOW64_64KEY);
    if (!in64.made()) {
        GTEST_SKIP() << "HKEY_LOCAL_MACHINE cannot be written here";
    }
    in64.write("Entry", "Path", REG_SZ, withNul("E:\\Bits64"));
    // Uses the default root, HKEY_LOCAL_MACHINE, as setup does.
    Win32RegistryReader registry;
    const std::string entry = in64.path() + "\\Entry";

    // The same path is asked for in both views. Only the 64-bit one may answer, which shows that
    // the view flag reaches both the value read and the listing.
    EXPECT_EQ(registry.stringValue(View::Bits64, entry, "Path"), "E:\\Bits64");
    EXPECT_EQ(registry.stringValue(View::Bits32, entry, "Path"), std::nullopt);
    EXPECT_EQ(registry.subkeyNames(View::Bits64, in64.path()), std::vector<std::string>{"Entry"});
    EXPECT_EQ(registry.subkeyNames(View::Bits32, in64.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace installer::win32
