#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The numbers of the switch's journal and redo record: lower-case hexadecimal, as text.
namespace files::hex_number {

// `value` in lower-case hexadecimal digits, with leading zeros up to `width` digits.
std::string encode(std::uint64_t value, std::size_t width = 0);

// A number written by encode(): 1 to 16 lower-case hexadecimal digits; nothing for anything
// else (an upper-case digit, a sign, a space, more digits than 64 bits take).
std::optional<std::uint64_t> decode(std::string_view digits);

}  // namespace files::hex_number
