/*
 * Fills and reads the tip of a notify icon record and lays the whole record out as bytes, the
 * numeric fields first and the tip after them.
 */
#include "platform/notify_icon.h"

#include <algorithm>

namespace platform {

void SetTipText(NOTIFYICONDATA& record, std::string_view text) {
    // Longer text is cut to leave room for the terminator; the bytes after the terminator stay
    // spaces.
    const std::size_t length = std::min(text.size(), kTipSize - 1);
    record.szTip.fill(' ');
    std::copy_n(text.begin(), length, record.szTip.begin());
    record.szTip[length] = '\0';
}

std::string TipText(const NOTIFYICONDATA& record) {
    // Without a zero the whole array is the text.
    const auto end = std::find(record.szTip.begin(), record.szTip.end(), '\0');
    return std::string(record.szTip.begin(), end);
}

std::array<std::uint8_t, sizeof(NOTIFYICONDATA)> RecordBytes(const NOTIFYICONDATA& record) {
    std::array<std::uint8_t, sizeof(NOTIFYICONDATA)> bytes{};
    std::size_t at = 0;
    for (const std::uint32_t field : {record.cbSize, record.hWnd, record.uID, record.uFlags,
                                      record.uCallbackMessage, record.hIcon}) {
        // Lowest byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes[at++] = static_cast<std::uint8_t>((field >> shift) & 0xFFu);
        }
    }
    for (const char c : record.szTip) {
        bytes[at++] = static_cast<std::uint8_t>(c);
    }
    return bytes;
}

}  // namespace platform
