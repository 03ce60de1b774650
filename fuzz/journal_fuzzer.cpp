// Fuzzes the recovery of an interrupted switch from its journal cons\switch.jnl and from its
// redo record cons\switch.rec, which anyone can put into the game folder (a mod's archive may
// carry one): any bytes as the journal go through files::FileTransaction::recover() in a real
// Mods folder, once in place and once under a staged name of the journal's, as a power cut may
// leave it; the same bytes as the record's file, as they are and behind a header whose length
// and hash fit them, so that they are read as a record's fields. Whatever the journal or the
// record says, recovery changes no file but the switch's four targets, the staged versions
// beside them (".init.con.kordex-XXXXXX") and the record's own file, and a journal or record
// it does not act on changes nothing at all, or is renamed whole. A violation stops the
// program with a trap, which libFuzzer reports with the input.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_transaction.h"
#include "files/native_file_system.h"
#include "files/redo_record.h"
#include "files/staged_name.h"

namespace fs = std::filesystem;

namespace {

void require(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

const std::vector<std::string>& Targets() {
    static const std::vector<std::string> targets = {"bf1942\\init.con", "xpack1\\init.con",
                                                     "xpack2\\init.con", "cons\\stat.inf"};
    return targets;
}

// Every file below the fuzzer's folder, by path, with its content; links as "-> target".
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshotOf(const fs::path& root) {
    Snapshot files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) {
            files[path] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[path] = std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            files[path] = "<folder>";
        }
    }
    return files;
}

void write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A Mods folder with the four targets, staged versions of them and of other files, the player's
// files, and beside the Mods folder files a journal might aim at.
void layOut(const fs::path& root) {
    fs::remove_all(root);
    const fs::path mods = root / "Mods";
    for (const std::string_view game : {"bf1942", "xpack1", "xpack2"}) {
        const fs::path folder = mods / std::string(game);
        write(folder / "init.con", "the game's script");
        write(folder / ".init.con.kordex-AAAAAA", "a staged version");
        write(folder / ".init.con.kordex-BBBBBB", "another staged version");
        write(folder / "readme.txt", "the player's file");
        write(folder / ".readme.txt.kordex-AAAAAA", "a staged name of another file");
    }
    write(mods / "cons" / "stat.inf", "011\r\n");
    write(mods / "cons" / ".stat.inf.kordex-AAAAAA", "111\r\n");
    write(mods / "cons" / "settings.ini", "C:\\Games\r\n");
    write(mods / "cons" / ".settings.ini.kordex-AAAAAA", "a staged name of another file");
    write(root / "outside" / "victim", "the player's file");
    write(root / "outside" / ".victim.kordex-AAAAAA", "a staged name outside");
    fs::create_directory_symlink("../../outside", mods / "xpack2" / "linked");
}

// Whether `path` (relative to the fuzzer's folder) may change: a target, a staged version of
// one beside it, or a target's version moved aside by an undo ("init.con.undone").
bool mayChange(const std::string& path) {
    const fs::path file(path);
    const std::string folder = file.parent_path().string();
    const std::string name = file.filename().string();
    const bool scriptFolder =
        folder == "Mods/bf1942" || folder == "Mods/xpack1" || folder == "Mods/xpack2";
    if (scriptFolder) {
        return name == "init.con" || name.rfind("init.con.undone", 0) == 0 ||
               files::staged_name::isStagedNameOf("init.con", name);
    }
    if (folder == "Mods/cons") {
        return name == "stat.inf" || name.rfind("stat.inf.undone", 0) == 0 ||
               files::staged_name::isStagedNameOf("stat.inf", name);
    }
    return false;
}

// The fuzzer's folder, one per process.
const fs::path& root() {
    static const fs::path folder =
        fs::temp_directory_path() / ("kordex-journal-fuzzer-" + std::to_string(::getpid()));
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    if (std::atexit([] { fs::remove_all(root()); }) != 0) {
        return 1;
    }
    return 0;
}

namespace {

// Where a commit stages its journal before it puts it in place; a power cut can leave it there.
constexpr const char* kStagedJournal = ".switch.jnl.kordex-FUZZ00";

// Recovery with `journal` as the file `name` in cons: the journal in place, or one still under
// its staged name, with no journal in place.
void checkRecovery(std::string_view journal, const std::string& name) {
    layOut(root());
    write(root() / "Mods" / "cons" / name, journal);
    Snapshot before = snapshotOf(root());

    // The switcher's paths are relative to the Mods folder; libFuzzer's own are relative to
    // the folder it was started in.
    const fs::path started = fs::current_path();
    fs::current_path(root() / "Mods");
    files::NativeFileSystem files;
    const files::FileTransaction::Recovery recovery =
        files::FileTransaction::recover(files, "cons\\switch.jnl", Targets());
    fs::current_path(started);

    Snapshot after = snapshotOf(root());
    if (name != "switch.jnl") {
        // A staged journal that is not acted on is left where it is, and so is everything else;
        // one that is acted on is first put in place, and from then on as any other.
        if (after == before) {
            return;
        }
        require(!after.contains("Mods/cons/" + name));
        before.erase("Mods/cons/" + name);
        before["Mods/cons/switch.jnl"] = std::string(journal);
    }
    if (recovery.outcome == files::FileTransaction::Outcome::SetAside) {
        // Renamed, byte for byte, and nothing else changed.
        require(recovery.setAsideAs == "cons\\switch.jnl.unknown");
        require(after["Mods/cons/switch.jnl.unknown"] == journal);
        after.erase("Mods/cons/switch.jnl.unknown");
        after["Mods/cons/switch.jnl"] = std::string(journal);
        require(after == before);
        return;
    }
    after.erase("Mods/cons/switch.jnl");
    for (const auto& [path, content] : before) {
        if (path != "Mods/cons/switch.jnl" && !mayChange(path)) {
            const auto now = after.find(path);
            require(now != after.end() && now->second == content);
        }
    }
    for (const auto& [path, content] : after) {
        require(before.count(path) == 1 || mayChange(path));
    }
}

// `value` in `width` lower-case hexadecimal digits.
std::string hexDigits(std::uint64_t value, std::size_t width) {
    std::string digits(width, '0');
    for (std::size_t i = width; i-- > 0; value >>= 4U) {
        digits[i] = std::string_view("0123456789abcdef").at(value & 15U);
    }
    return digits;
}

// The record's header in front of `fields`, its length and hash as a commit writes them.
std::string withRecordHeader(std::string_view fields) {
    std::uint64_t hash = 0xcbf29ce484222325U;
    for (const char c : fields) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3U;
    }
    const std::size_t headerSize = 21 + 9 + 17;
    return "kordex redo record 1\n" + hexDigits(headerSize + fields.size(), 8) + "\n" +
           hexDigits(hash, 16) + "\n" + std::string(fields);
}

// Recovery with `record` at the start of the record's file, made at its full size.
void checkRecordRecovery(const std::string& record) {
    layOut(root());
    std::string file = record;
    if (file.size() < files::redo_record::kRecordFileSize) {
        file.resize(files::redo_record::kRecordFileSize, '\0');
    }
    write(root() / "Mods" / "cons" / "switch.rec", file);
    const Snapshot before = snapshotOf(root());

    const fs::path started = fs::current_path();
    fs::current_path(root() / "Mods");
    files::NativeFileSystem files;
    const files::FileTransaction::Recovery recovery = files::FileTransaction::recover(
        files, "cons\\switch.jnl", Targets(), {}, "cons\\switch.rec");
    fs::current_path(started);

    Snapshot after = snapshotOf(root());
    if (recovery.outcome == files::FileTransaction::Outcome::SetAside) {
        // Renamed, byte for byte, and nothing else changed.
        require(recovery.setAsideAs == "cons\\switch.rec.unknown");
        require(after["Mods/cons/switch.rec.unknown"] == file);
        after.erase("Mods/cons/switch.rec.unknown");
        after["Mods/cons/switch.rec"] = file;
        require(after == before);
        return;
    }
    for (const auto& [path, content] : before) {
        if (path != "Mods/cons/switch.rec" && !mayChange(path)) {
            const auto now = after.find(path);
            require(now != after.end() && now->second == content);
        }
    }
    for (const auto& [path, content] : after) {
        require(before.count(path) == 1 || mayChange(path));
    }
    // Its file is only ever written in place.
    require(after["Mods/cons/switch.rec"].size() == file.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): libFuzzer hands over bytes
    const std::string_view journal(reinterpret_cast<const char*>(data), size);
    checkRecovery(journal, "switch.jnl");
    checkRecovery(journal, kStagedJournal);
    if (journal.size() < files::redo_record::kRecordFileSize - 64) {
        checkRecordRecovery(std::string(journal));
        checkRecordRecovery(withRecordHeader(journal));
    }
    return 0;
}
