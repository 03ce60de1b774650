/*
 * Fixes the line rules of the text file functions, first on strings in memory and then on files in
 * a temporary folder. The parameterized suites feed splitLines and firstLineOf contents with CR
 * LF, lone CR, lone LF and raw bytes. The remaining tests send lines through NativeFileSystem, to
 * check the exact bytes written, the error for an empty file and a line of millions of characters.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "platform/native_file_system.h"
#include "platform/runtime_error.h"
#include "platform/testing/case_name.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

using platform::testing::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by ADL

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

// In CrBeforeCrLf, the first CR of a\r\r\nb ends the line a, and the CR LF after it ends an empty
// line, which leaves b. The binary case gives its lengths, 5 and 3, because a string built from a
// plain literal would stop at the leading NUL.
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
    testing::CaseName());

struct FirstLineCase {
    const char* name;
    std::string content;
    // No value means there is no line at all, which differs from an empty first line: empty
    // content gives nullopt, a bare CR LF gives an empty string.
    std::optional<std::string> line;
};

class FirstLine : public ::testing::TestWithParam<FirstLineCase> {};

TEST_P(FirstLine, EndsAtTheFirstCr) {
    EXPECT_EQ(firstLineOf(GetParam().content), GetParam().line);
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
    testing::CaseName());

TEST(TextFile, WritesEveryLineWithCrLfAndReadsItBack) {
    testing::TempWorkingFolder folder;
    folder.makeFolder("cons");
    NativeFileSystem files;
    // The old content is longer than the new, so bytes left over from it would show in the
    // comparison.
    folder.writeFile("cons/settings.ini", "old first\r\nold second\r\n");

    writeLines(files, "cons\\settings.ini", {"C:\\Games\\BF1942", ""});

    // The empty second line is written as a bare CR LF, and reading must return it as a line of
    // its own.
    EXPECT_EQ(folder.readFile("cons/settings.ini"), "C:\\Games\\BF1942\r\n\r\n");
    EXPECT_EQ(readLines(files, "CONS\\Settings.ini"), (Lines{"C:\\Games\\BF1942", ""}));
}

TEST(TextFile, FirstLineOfAnEmptyFileIsInputPastEndOfFile) {
    testing::TempWorkingFolder folder;
    NativeFileSystem files;
    folder.writeFile("one.ini", "C:\\BF\nstill the first\rsecond\r\n");
    folder.writeFile("blank.ini", "\r\n");
    folder.writeFile("empty.ini", "");
    EXPECT_EQ(readFirstLine(files, "one.ini"), "C:\\BF\nstill the first");
    EXPECT_EQ(readFirstLine(files, "blank.ini"), "");
    try {
        readFirstLine(files, "empty.ini");
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test through GoogleTest.
        FAIL() << "an empty file has no first line";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), error_number::InputPastEndOfFile);
    }
}

TEST(TextFile, ReadsAVeryLongLine) {
    testing::TempWorkingFolder folder;
    const std::string longLine(5'000'000, '1');
    folder.writeFile("stat.inf", longLine + "\r\n000");
    NativeFileSystem files;
    const Lines lines = readLines(files, "stat.inf");
    ASSERT_EQ(lines.size(), 2u);
    // Compares the sizes only, so a failure does not print five million characters.
    EXPECT_EQ(lines[0].size(), longLine.size());
    EXPECT_EQ(lines[1], "000");
}

}  // namespace
}  // namespace platform
