/*
 * Checks the byte layout of the tray icon record and the two helpers that write and read its tip.
 * The parameterized test fills every field and compares the raw bytes: 24 of fixed fields, then
 * the padded tip. The last test writes two tips into one record to show that the longer one leaves
 * no trace.
 */
#include "switcher/win32/notify_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "files/testing/case_name.h"

namespace switcher::win32 {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

struct TipCase {
    const char* name;
    std::string text;
    std::string stored;  // what tipText() gives back
};

// The bytes the shell reads of a record: the first version's.
std::array<std::uint8_t, NOTIFYICONDATAA_V1_SIZE> firstVersionBytes(const NOTIFYICONDATAA& record) {
    std::array<std::uint8_t, NOTIFYICONDATAA_V1_SIZE> bytes{};
    std::memcpy(bytes.data(), &record, bytes.size());
    return bytes;
}

class TrayRecord : public ::testing::TestWithParam<TipCase> {};

TEST_P(TrayRecord, LaysOutEveryFieldAndPadsTheTip) {
    NOTIFYICONDATAA record{};
    record.cbSize = NOTIFYICONDATAA_V1_SIZE;
    record.hWnd = reinterpret_cast<HWND>(0x01020304);  // NOLINT(performance-no-int-to-ptr)
    record.uID = 1;
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = WM_MOUSEMOVE;
    record.hIcon = reinterpret_cast<HICON>(0xA0B0C0D0);  // NOLINT(performance-no-int-to-ptr)
    setTipText(record, GetParam().text);

    const auto bytes = firstVersionBytes(record);
    // Four bytes a field, low byte first: 88 is 24 bytes of fields plus 64 of tip, 7 is the three
    // NIF_ flags (1 + 2 + 4). Both handles take four bytes, so this layout needs a 32-bit build.
    const std::array<std::uint8_t, 24> fields{88,   0,    0,    0,    4,    3,    2,    1,
                                              1,    0,    0,    0,    7,    0,    0,    0,
                                              0x00, 0x02, 0x00, 0x00, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_TRUE(std::equal(fields.begin(), fields.end(), bytes.begin()));

    const std::string& stored = GetParam().stored;
    // Text, one zero, then spaces: "pure" gives 4 bytes, the zero and 59 spaces, while 63 bytes of
    // text leave room for the zero alone.
    std::string tip(stored);
    tip += '\0';
    tip.resize(kTipSize, ' ');
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.end()), tip);
    EXPECT_EQ(tipText(record), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Tooltips, TrayRecord,
    ::testing::Values(TipCase{"StartUpPure", "pure", "pure"},
                      TipCase{"StartUpUnpure", "unpure", "unpure"},
                      TipCase{"AfterSwitch", "Unpure", "Unpure"}, TipCase{"Empty", "", ""},
                      TipCase{"TooLongKeeps63Bytes", std::string(80, 'x'), std::string(63, 'x')}),
    files::test_support::CaseName());

TEST(TrayRecord, ChangingTheTipRewritesOnlyTheTip) {
    NOTIFYICONDATAA record{};
    record.uID = 1;
    setTipText(record, "a long first tooltip");
    setTipText(record, "Pure");
    EXPECT_EQ(tipText(record), "Pure");
    EXPECT_EQ(record.szTip[4], '\0');
    // Index 5 held the 'g' of the first tip, so a space proves the padding is written anew.
    EXPECT_EQ(record.szTip[5], ' ');
    EXPECT_EQ(record.szTip[63], ' ');
    EXPECT_EQ(record.uID, 1u);
}

}  // namespace
}  // namespace switcher::win32
