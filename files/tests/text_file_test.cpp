#include "files/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "files/native_file_system.h"
#include "files/runtime_error.h"
#include "files/testing/case_name.h"
#include "files/testing/error_number_of.h"
#include "files/testing/temp_folder.h"

namespace files {
namespace {

using files::test_support::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

using Lines = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string content;
    Lines lines;
};

class LineSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitting, EndsLinesAtCrLfOrLoneCr) {
    EXPECT_EQ(splitLines(GetParam().content), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, LineSplitting,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"NoEnding", "011", {"011"}},
                      SplitCase{"CrLf", "011\r\n", {"011"}},
                      SplitCase{"LoneCr", "011\r100", {"011", "100"}},
                      SplitCase{"LoneLfDoesNotEndALine", "011\n100\n", {"011\n100\n"}},
                      SplitCase{"MixedEndings", "a\r\nb\rc\nd\r\n", {"a", "b", "c\nd"}},
                      SplitCase{"EmptyLines", "\r\n\r\n", {"", ""}},
                      SplitCase{"CrBeforeCrLf", "a\r\r\nb", {"a", "", "b"}},
                      SplitCase{"BinaryBytesPassThrough",
                                std::string("\0\xff\x80\r\n", 5),
                                {std::string("\0\xff\x80", 3)}}),
    test_support::CaseName());

struct FirstLineCase {
    const char* name;
    std::string content;
    std::optional<std::string> line;
};

class FirstLine : public ::testing::TestWithParam<FirstLineCase> {};

TEST_P(FirstLine, EndsAtTheFirstCr) {
    EXPECT_EQ(firstLineOf(GetParam().content), GetParam().line);
}

// The content in pieces of `size` bytes, the last one shorter.
std::vector<std::string_view> piecesOf(std::string_view content, std::size_t size) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0; at < content.size(); at += size) {
        pieces.push_back(content.substr(at, size));
    }
    return pieces;
}

// The reader finds the same line in any pieces, and takes no piece after the one that ends it.
TEST_P(FirstLine, ReaderFindsItInAnyPiecesAndReadsNoFurther) {
    const std::string& content = GetParam().content;
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, content.size()}) {
        FirstLineReader reader(64);
        std::size_t fed = 0;
        for (const std::string_view piece : piecesOf(content, std::max<std::size_t>(size, 1))) {
            fed += piece.size();
            if (!reader.feed(piece)) {
                break;
            }
        }
        EXPECT_EQ(reader.line(), GetParam().line) << "pieces of " << size;
        EXPECT_FALSE(reader.tooLong());
        const std::size_t needed = GetParam().line ? GetParam().line->size() + 1 : 0;
        EXPECT_LT(fed, needed + std::max<std::size_t>(size, 1)) << "pieces of " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, FirstLine,
    ::testing::Values(
        FirstLineCase{"Empty", "", std::nullopt}, FirstLineCase{"NoEnding", "C:\\BF", "C:\\BF"},
        FirstLineCase{"CrLf", "C:\\BF\r\nsecond\r\n", "C:\\BF"},
        FirstLineCase{"LoneCr", "C:\\BF\rsecond", "C:\\BF"},
        FirstLineCase{"LoneLfStaysInTheLine", "C:\\BF\nsame\r\n", "C:\\BF\nsame"},
        FirstLineCase{"OnlyAnEnding", "\r\n", ""}, FirstLineCase{"OnlyALoneLf", "\n", "\n"},
        FirstLineCase{"NulBytesPassThrough", std::string("a\0b\rc", 5), std::string("a\0b", 3)}),
    test_support::CaseName());

struct LineLimitCase {
    const char* name;
    std::string content;
    std::size_t maxLength;
    std::optional<std::string> line;  // nothing: the line is too long
};

class FirstLineLimit : public ::testing::TestWithParam<LineLimitCase> {};

TEST_P(FirstLineLimit, LongerLineIsTooLongInAnyPieces) {
    const LineLimitCase& c = GetParam();
    for (const std::size_t size : {std::size_t{1}, std::size_t{3}, c.content.size()}) {
        FirstLineReader reader(c.maxLength);
        for (const std::string_view piece : piecesOf(c.content, size)) {
            if (!reader.feed(piece)) {
                break;
            }
        }
        EXPECT_EQ(reader.tooLong(), !c.line.has_value()) << "pieces of " << size;
        EXPECT_EQ(reader.line(), c.line) << "pieces of " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, FirstLineLimit,
    ::testing::Values(LineLimitCase{"ExactlyTheLimit", "C:\\BF\r\nmore", 5, "C:\\BF"},
                      LineLimitCase{"ExactlyTheLimitWithoutEnding", "C:\\BF", 5, "C:\\BF"},
                      LineLimitCase{"OneByteOver", "C:\\BF1\r\n", 5, std::nullopt},
                      LineLimitCase{"NoEndingAtAll", std::string(100, 'x'), 5, std::nullopt},
                      LineLimitCase{"LongSecondLineIsNotRead", "C:\r\n" + std::string(100, 'x'), 5,
                                    "C:"},
                      LineLimitCase{"LoneLfCountsInTheLine", "ab\n\ncd\r", 5, std::nullopt},
                      LineLimitCase{"EmptyLineUnderAZeroLimit", "\r\nC:\\BF", 0, ""}),
    test_support::CaseName());

TEST(TextFile, WritesEveryLineWithCrLfAndReadsItBack) {
    test_support::TempWorkingFolder folder;
    folder.makeFolder("cons");
    NativeFileSystem files;
    folder.writeFile("cons/settings.ini", "old first\r\nold second\r\n");

    writeLines(files, "cons\\settings.ini", {"C:\\Games\\BF1942", ""});

    EXPECT_EQ(folder.readFile("cons/settings.ini"), "C:\\Games\\BF1942\r\n\r\n");
    EXPECT_EQ(splitLines(files.readFile("CONS\\Settings.ini", 1024)),
              (Lines{"C:\\Games\\BF1942", ""}));
}

TEST(TextFile, FirstLineOfAnEmptyFileIsInputPastEndOfFile) {
    test_support::TempWorkingFolder folder;
    NativeFileSystem files;
    folder.writeFile("one.ini", "C:\\BF\nstill the first\rsecond\r\n");
    folder.writeFile("blank.ini", "\r\n");
    folder.writeFile("empty.ini", "");
    EXPECT_EQ(readFirstLine(files, "one.ini", 1024), "C:\\BF\nstill the first");
    EXPECT_EQ(readFirstLine(files, "blank.ini", 1024), "");
    EXPECT_EQ(test_support::errorNumberOf([&] { readFirstLine(files, "empty.ini", 1024); }),
              error_number::InputPastEndOfFile)
        << "an empty file has no first line";
}

TEST(TextFile, ReadsAVeryLongLine) {
    test_support::TempWorkingFolder folder;
    const std::string longLine(5'000'000, '1');
    folder.writeFile("stat.inf", longLine + "\r\n000");
    NativeFileSystem files;
    const Lines lines = splitLines(files.readFile("stat.inf", 8'000'000));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), longLine.size());
    EXPECT_EQ(lines[1], "000");
}

// A whole-file read takes a file up to its limit, in several pieces, and refuses a longer one.
TEST(TextFile, WholeFileReadStopsAtItsLimit) {
    test_support::TempWorkingFolder folder;
    std::string content(300'000, 'x');
    for (std::size_t i = 0; i < content.size(); i += 7) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    folder.writeFile("switch.jnl", content);
    NativeFileSystem files;
    EXPECT_EQ(files.readFile("switch.jnl", content.size()), content);
    const auto tooLong =
        test_support::errorOf([&] { files.readFile("switch.jnl", content.size() - 1); });
    ASSERT_TRUE(tooLong.has_value()) << "a file longer than the limit was read";
    EXPECT_EQ(tooLong->number(), error_number::PathFileAccess);
    EXPECT_NE(std::string(tooLong->what()).find("\"switch.jnl\" is longer than 299999 bytes"),
              std::string::npos)
        << tooLong->what();
}

TEST(TextFile, FirstLineLongerThanItsLimitIsPathFileAccess) {
    test_support::TempWorkingFolder folder;
    NativeFileSystem files;
    folder.writeFile("settings.ini", std::string(40'000, 'C') + "\r\n");
    EXPECT_EQ(readFirstLine(files, "settings.ini", 40'000), std::string(40'000, 'C'));
    const auto tooLong =
        test_support::errorOf([&] { readFirstLine(files, "settings.ini", 39'999); });
    ASSERT_TRUE(tooLong.has_value()) << "a first line longer than the limit was read";
    EXPECT_EQ(tooLong->number(), error_number::PathFileAccess);
    EXPECT_NE(std::string(tooLong->what()).find("longer than 39999 bytes"), std::string::npos)
        << tooLong->what();
}

}  // namespace
}  // namespace files
