#include "files/redo_record.h"

#include "files/hex_number.h"

#include <algorithm>
#include <array>

namespace files::redo_record {
namespace {

// The record:
//   "kordex redo record 1\n"
//   its whole length in bytes, 8 hexadecimal digits, "\n"
//   the FNV-1a hash of everything after this line up to that length, 16 digits, "\n"
// then fields, each ended by a NUL: the state ("pending" or "ended"), then seven per target:
//   its program path;
//   the identity of its folder, "<volume>:<file>";
//   what it was when the commit began, "<volume>:<file>:<size>:<written>", or empty for none;
//   the source of its copy, or empty;
//   what the source was, or empty;
//   what the target became (in an ended record), or empty;
//   the length of the new content held, or empty where it is not held, followed by the content
//   itself and a NUL.
// The numbers are lower-case hexadecimal.
constexpr std::string_view kMagic = "kordex redo record 1\n";
constexpr std::size_t kLengthDigits = 8;
constexpr std::size_t kHashDigits = 16;
constexpr std::size_t kHeaderSize = kMagic.size() + kLengthDigits + 1 + kHashDigits + 1;
constexpr std::string_view kPending = "pending";
constexpr std::string_view kEnded = "ended";

std::uint64_t hashOf(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325U;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3U;
    }
    return hash;
}

std::string encodeFacts(const std::optional<FileFacts>& facts) {
    if (!facts) {
        return {};
    }
    return hex_number::encode(facts->identity.volume) + ":" +
           hex_number::encode(facts->identity.file) + ":" + hex_number::encode(facts->size) + ":" +
           hex_number::encode(facts->written);
}

// Facts as encodeFacts() writes them: nothing for an empty field, false for anything malformed.
// Exactly `N` numbers joined by ':'; false for anything else.
template <std::size_t N>
bool decodeNumbers(std::string_view field, std::array<std::uint64_t, N>& numbers) {
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t end = i + 1 < N ? field.find(':') : field.size();
        if (end == std::string_view::npos) {
            return false;
        }
        const std::optional<std::uint64_t> number = hex_number::decode(field.substr(0, end));
        if (!number) {
            return false;
        }
        numbers.at(i) = *number;
        field.remove_prefix(std::min(end + 1, field.size()));
    }
    return true;
}

bool decodeFacts(std::string_view field, std::optional<FileFacts>& facts) {
    facts.reset();
    if (field.empty()) {
        return true;
    }
    std::array<std::uint64_t, 4> numbers{};
    if (!decodeNumbers(field, numbers)) {
        return false;
    }
    facts = FileFacts{{numbers[0], numbers[1]}, numbers[2], numbers[3]};
    return true;
}

bool decodeIdentity(std::string_view field, FileIdentity& identity) {
    std::array<std::uint64_t, 2> numbers{};
    if (!decodeNumbers(field, numbers)) {
        return false;
    }
    identity = {numbers[0], numbers[1]};
    return true;
}

void appendField(std::string& record, std::string_view field) {
    record.append(field);
    record.push_back('\0');
}

// Takes the next NUL-ended field off the front of `rest`; false when there is none.
bool takeField(std::string_view& rest, std::string_view& field) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) {
        return false;
    }
    field = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
}

bool isKnown(const std::vector<std::string>& knownFiles, std::string_view path) {
    return std::find(knownFiles.begin(), knownFiles.end(), path) != knownFiles.end();
}

// One entry's fields off the front of `rest`; false for anything but what encode() writes.
bool takeEntry(std::string_view& rest, const std::vector<std::string>& knownFiles, Entry& entry) {
    std::string_view target;
    std::string_view folder;
    std::string_view old;
    std::string_view source;
    std::string_view sourceFacts;
    std::string_view made;
    std::string_view length;
    if (!takeField(rest, target) || !takeField(rest, folder) || !takeField(rest, old) ||
        !takeField(rest, source) || !decodeIdentity(folder, entry.folder) ||
        !takeField(rest, sourceFacts) || !takeField(rest, made) || !takeField(rest, length) ||
        !isKnown(knownFiles, target) || (!source.empty() && !isKnown(knownFiles, source)) ||
        !decodeFacts(old, entry.old) || !decodeFacts(sourceFacts, entry.sourceFacts) ||
        !decodeFacts(made, entry.made) || source.empty() != sourceFacts.empty()) {
        return false;
    }
    entry.target = std::string(target);
    entry.source = std::string(source);
    if (length.empty()) {
        // A copy that is not held must name its source.
        entry.bytes.reset();
        return !source.empty();
    }
    const std::optional<std::uint64_t> size = hex_number::decode(length);
    if (!size || *size >= rest.size()) {
        return false;
    }
    const auto held = static_cast<std::size_t>(*size);  // shorter than `rest`
    if (rest[held] != '\0') {
        return false;
    }
    entry.bytes = std::string(rest.substr(0, held));
    rest.remove_prefix(held + 1);
    return true;
}

}  // namespace

std::string encode(const Record& record) {
    std::string body;
    appendField(body, record.state == State::Pending ? kPending : kEnded);
    for (const Entry& entry : record.entries) {
        appendField(body, entry.target);
        appendField(body, hex_number::encode(entry.folder.volume) + ":" +
                              hex_number::encode(entry.folder.file));
        appendField(body, encodeFacts(entry.old));
        appendField(body, entry.source);
        appendField(body, encodeFacts(entry.sourceFacts));
        appendField(body, encodeFacts(entry.made));
        if (entry.bytes) {
            appendField(body, hex_number::encode(entry.bytes->size()));
            appendField(body, *entry.bytes);
        } else {
            appendField(body, "");
        }
    }
    std::string bytes;
    bytes.reserve(kHeaderSize + body.size());
    bytes.append(kMagic);
    bytes.append(hex_number::encode(kHeaderSize + body.size(), kLengthDigits)).push_back('\n');
    bytes.append(hex_number::encode(hashOf(body), kHashDigits)).push_back('\n');
    bytes.append(body);
    return bytes;
}

std::optional<Record> decode(std::string_view bytes, const std::vector<std::string>& knownFiles) {
    if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic ||
        bytes[kMagic.size() + kLengthDigits] != '\n' || bytes[kHeaderSize - 1] != '\n') {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> length =
        hex_number::decode(bytes.substr(kMagic.size(), kLengthDigits));
    const std::optional<std::uint64_t> hash =
        hex_number::decode(bytes.substr(kMagic.size() + kLengthDigits + 1, kHashDigits));
    if (!length || !hash || *length < kHeaderSize || *length > bytes.size()) {
        return std::nullopt;
    }
    std::string_view rest =
        bytes.substr(kHeaderSize, static_cast<std::size_t>(*length) - kHeaderSize);
    if (hashOf(rest) != *hash) {
        return std::nullopt;  // torn by a power cut, or never one of ours
    }
    Record record;
    std::string_view state;
    if (!takeField(rest, state) || (state != kPending && state != kEnded)) {
        return std::nullopt;
    }
    record.state = state == kPending ? State::Pending : State::Ended;
    while (!rest.empty()) {
        Entry entry;
        if (!takeEntry(rest, knownFiles, entry)) {
            return std::nullopt;
        }
        const bool twice = std::any_of(record.entries.begin(), record.entries.end(),
                                       [&](const Entry& e) { return e.target == entry.target; });
        if (twice) {
            return std::nullopt;
        }
        record.entries.push_back(std::move(entry));
    }
    return record;
}

}  // namespace files::redo_record
