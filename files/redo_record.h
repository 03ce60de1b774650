#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace files {

// What a commit that answers after one flush writes before it touches any target: every target
// with its new content, so that a recovery can make the change again from the record alone.
// A record is written in place into a file made once at its full size (kRecordFileSize), and
// flushed; once the flush has returned, the change is made, whatever happens, since recovery
// re-applies a pending record until it has been marked ended. A record cut short by a power cut
// fails its checksum and is no record at all: the targets were not touched yet.
namespace redo_record {

// The size the record's file is made at, once, and keeps: a record is written over its start.
inline constexpr std::size_t kRecordFileSize = std::size_t{32} * 1024;
// The longest copy a record holds itself: a copy of a file the same change replaces (a script
// the player changed, kept as its set's copy). Any other copy names its source.
inline constexpr std::size_t kMostBytesHeld = std::size_t{8} * 1024;

// One target and what it is to hold.
struct Entry {
    std::string target;  // its program path, exactly as the commit named it
    // The folder it lies in: a change is made again only in that folder, never in another one
    // found under its name since (a link put in its place).
    FileIdentity folder;
    // What the target was when the commit began, or nothing where there was none: a target
    // found so is the one to replace, and any other (the player's, put there since) is moved
    // aside before it is.
    std::optional<FileFacts> old;
    // The new content itself; or, where it is not held, a copy of `source`.
    std::optional<std::string> bytes;
    // The file the new content is copied from (a program path; empty for written content), and
    // what it was then: a copy not held is made again only while the source is that file,
    // unchanged. For a held copy into a target that did not exist, the source gives the new
    // file its permission bits while it is unchanged.
    std::string source;
    std::optional<FileFacts> sourceFacts;
    // In a record marked ended: what the target became, for a copy whose source is named, so
    // that a later change can tell the target still holds that copy without reading it.
    std::optional<FileFacts> made;

    bool operator==(const Entry&) const = default;
};

// Whether the change a record names is still to be made (or made again) by a recovery, or has
// ended: every target holds its new content on the disk, and nothing is left to do.
enum class State { Pending, Ended };

struct Record {
    State state = State::Pending;
    std::vector<Entry> entries;

    bool operator==(const Record&) const = default;
};

// The record's bytes: a header with its length and a checksum of the rest, then its fields.
std::string encode(const Record& record);

// The record at the start of `bytes`, if it is one this program writes: whole (its length and
// checksum agree), naming every target at most once, each target and source one of
// `knownFiles`, exactly as written there; nothing for anything else (a record torn by a power
// cut, a file of zeros, garbage, another file's bytes).
std::optional<Record> decode(std::string_view bytes, const std::vector<std::string>& knownFiles);

}  // namespace redo_record
}  // namespace files
