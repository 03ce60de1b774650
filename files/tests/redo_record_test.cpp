// The redo record is read back exactly as written, and anything else, a record torn by a power
// cut above all, reads as no record at all.
#include "files/redo_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "files/testing/case_name.h"

namespace files {
namespace {

using redo_record::Entry;
using redo_record::Record;
using redo_record::State;
using test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

const std::vector<std::string>& Known() {
    static const std::vector<std::string> known = {"bf1942\\init.con", "cons\\stat.inf",
                                                   "cons\\unbf.con", "cons\\purebf.con"};
    return known;
}

constexpr FileIdentity kFolder{0x801, 0x2};
constexpr FileFacts kOld{{0x801, 0x1234}, 1024, 0x17f00000000abcdU};
constexpr FileFacts kSource{{0x801, 0x99}, 1U << 20, 7};

// A switch of the base game's script, copied from its set, and of the state line.
Record ASwitch(State state = State::Pending) {
    Record record;
    record.state = state;
    record.entries.push_back(Entry{"bf1942\\init.con", kFolder, kOld, std::nullopt,
                                   "cons\\unbf.con", kSource, std::nullopt});
    record.entries.push_back(
        Entry{"cons\\stat.inf", kFolder, std::nullopt, "111\r\n", "", std::nullopt, std::nullopt});
    return record;
}

struct RoundTripCase {
    const char* name;
    Record record;
};

class RedoRecordRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RedoRecordRoundTrip, ReadsBackAsWritten) {
    const std::string bytes = redo_record::encode(GetParam().record);
    EXPECT_EQ(redo_record::decode(bytes, Known()), GetParam().record);
    // Whatever the file holds after the record (an earlier, longer record; the zeros it was
    // made with) is not read.
    EXPECT_EQ(redo_record::decode(bytes + std::string(100, '\0') + "\x01garbage", Known()),
              GetParam().record);
}

Record HeldContentWithEveryByte() {
    std::string every;
    for (int c = 0; c < 256; ++c) {
        every.push_back(static_cast<char>(c));
    }
    Record record;
    record.entries.push_back(Entry{"cons\\purebf.con", kFolder, kOld, every + std::string(1, '\0'),
                                   "bf1942\\init.con", kSource, std::nullopt});
    record.entries.push_back(
        Entry{"bf1942\\init.con", kFolder, std::nullopt, "", "", std::nullopt, std::nullopt});
    return record;
}

Record EndedWithWhatTheTargetBecame() {
    Record record = ASwitch(State::Ended);
    record.entries[0].made = FileFacts{{0x801, 0x4321}, 1U << 20, 9};
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Records, RedoRecordRoundTrip,
    ::testing::Values(RoundTripCase{"APendingSwitch", ASwitch()},
                      RoundTripCase{"AnEndedSwitch", EndedWithWhatTheTargetBecame()},
                      RoundTripCase{"HeldContentWithEveryByte", HeldContentWithEveryByte()},
                      RoundTripCase{"NoTargets", Record{State::Ended, {}}}),
    test_support::CaseName());

// A power cut during the write in place leaves the start of the new record over the rest of
// the earlier one (or of the zeros the file was made with). Cut at any byte, the file holds the
// earlier record only where the bytes written so far are the same as its own, and otherwise
// no record, until the whole new one is written.
TEST(RedoRecord, TornAtAnyByteIsTheEarlierRecordOrNone) {
    const Record earlierRecord = EndedWithWhatTheTargetBecame();
    const std::string earlier =
        redo_record::encode(earlierRecord) + std::string(redo_record::kRecordFileSize, '\0');
    const std::string record = redo_record::encode(ASwitch());
    for (std::size_t cut = 0; cut < record.size(); ++cut) {
        std::string onDisk = earlier;
        onDisk.replace(0, cut, record.substr(0, cut));
        const auto decoded = redo_record::decode(onDisk, Known());
        if (onDisk == earlier) {
            EXPECT_EQ(decoded, earlierRecord) << "cut after " << cut << " bytes";
        } else {
            EXPECT_EQ(decoded, std::nullopt) << "cut after " << cut << " bytes";
        }
    }
    std::string onDisk = earlier;
    onDisk.replace(0, record.size(), record);
    EXPECT_EQ(redo_record::decode(onDisk, Known()), ASwitch());
}

TEST(RedoRecord, AnyByteChangedIsNoRecord) {
    const std::string record = redo_record::encode(ASwitch());
    for (std::size_t at = 0; at < record.size(); ++at) {
        std::string changed = record;
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        EXPECT_EQ(redo_record::decode(changed, Known()), std::nullopt) << "byte " << at;
    }
}

// Records whose checksum holds, but that name what no commit of this program writes.
struct RefusedCase {
    const char* name;
    Record record;
};

class RedoRecordRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RedoRecordRefused, IsNoRecord) {
    EXPECT_EQ(redo_record::decode(redo_record::encode(GetParam().record), Known()), std::nullopt);
}

Record With(const Entry& entry) {
    Record record = ASwitch();
    record.entries.push_back(entry);
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Records, RedoRecordRefused,
    ::testing::Values(
        RefusedCase{"AnUnknownTarget", With(Entry{"..\\outside\\victim", kFolder, std::nullopt, "x",
                                                  "", std::nullopt, std::nullopt})},
        RefusedCase{"ATargetSpelledOtherwise", With(Entry{"CONS\\PUREBF.CON", kFolder, std::nullopt,
                                                          "x", "", std::nullopt, std::nullopt})},
        RefusedCase{"AnUnknownSource",
                    With(Entry{"cons\\purebf.con", kFolder, std::nullopt, std::nullopt,
                               "C:\\secret.txt", kSource, std::nullopt})},
        RefusedCase{"ATargetTwice", With(Entry{"cons\\stat.inf", kFolder, std::nullopt, "011\r\n",
                                               "", std::nullopt, std::nullopt})},
        RefusedCase{"ACopyWithoutItsSource",
                    With(Entry{"cons\\purebf.con", kFolder, std::nullopt, std::nullopt, "",
                               std::nullopt, std::nullopt})},
        RefusedCase{"ASourceWithoutWhatItWas",
                    With(Entry{"cons\\purebf.con", kFolder, std::nullopt, std::nullopt,
                               "cons\\unbf.con", std::nullopt, std::nullopt})}),
    test_support::CaseName());

TEST(RedoRecord, ZerosGarbageAndOtherFormatsAreNoRecord) {
    for (const std::string& bytes :
         {std::string(), std::string(redo_record::kRecordFileSize, '\0'),
          std::string("kordex redo record 1\n"), std::string("kordex file transaction 4\0", 26),
          std::string("kordex redo record 1\nffffffff\n0000000000000000\npending")}) {
        EXPECT_EQ(redo_record::decode(bytes, Known()), std::nullopt);
    }
}

}  // namespace
}  // namespace files
