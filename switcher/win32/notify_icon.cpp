#include "switcher/win32/notify_icon.h"

#include <algorithm>

namespace switcher::win32 {

void setTipText(NOTIFYICONDATA& record, std::string_view text) {
    const std::size_t length = std::min(text.size(), kTipSize - 1);
    record.szTip.fill(' ');
    *std::copy_n(text.begin(), length, record.szTip.begin()) = '\0';
}

std::string tipText(const NOTIFYICONDATA& record) {
    const std::string_view tip(record.szTip.data(), record.szTip.size());
    return std::string(tip.substr(0, tip.find('\0')));
}

std::array<std::uint8_t, sizeof(NOTIFYICONDATA)> recordBytes(const NOTIFYICONDATA& record) {
    std::array<std::uint8_t, sizeof(NOTIFYICONDATA)> bytes{};
    auto out = bytes.begin();
    for (const std::uint32_t field : {record.cbSize, record.hWnd, record.uID, record.uFlags,
                                      record.uCallbackMessage, record.hIcon}) {
        for (int shift = 0; shift < 32; shift += 8) {
            *out++ = static_cast<std::uint8_t>((field >> shift) & 0xFFu);
        }
    }
    std::transform(record.szTip.begin(), record.szTip.end(), out,
                   [](char c) { return static_cast<std::uint8_t>(c); });
    return bytes;
}

}  // namespace switcher::win32
