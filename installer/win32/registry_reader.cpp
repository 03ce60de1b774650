/*
 * Answers registry lookups for the game folder search: the names below a key, or one text value.
 * Each call opens its key in the requested 32-bit or 64-bit view and closes it on every way out,
 * so no handle is kept between calls. A key that cannot be opened reads as an empty list or as no
 * value, without saying why.
 */
#include "installer/win32/registry_reader.h"

#include <array>

namespace installer::win32 {
namespace {

REGSAM viewFlag(RegistryReader::View view) {
    return view == RegistryReader::View::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

// An open key, closed when it goes.
class OpenKey final {
  public:
    OpenKey(HKEY root, const std::string& key, REGSAM access) {
        if (RegOpenKeyExA(root, key.c_str(), 0, access, &m_key) != ERROR_SUCCESS) {
            m_key = nullptr;
        }
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() {
        if (m_key != nullptr) {
            RegCloseKey(m_key);
        }
    }

    HKEY get() const { return m_key; }

  private:
    HKEY m_key = nullptr;
};

}  // namespace

std::vector<std::string> Win32RegistryReader::subkeyNames(View view, const std::string& key) {
    std::vector<std::string> names;
    const OpenKey open(m_root, key, KEY_ENUMERATE_SUB_KEYS | viewFlag(view));
    if (open.get() == nullptr) {
        return names;
    }
    // A key's name has at most 255 characters.
    std::array<char, 256> name{};
    for (DWORD index = 0; names.size() < kMaxSubkeys; ++index) {
        // RegEnumKeyExA replaces length with the name's length without its NUL, so the full 256
        // must be set again before each call.
        auto length = static_cast<DWORD>(name.size());
        const LONG result = RegEnumKeyExA(open.get(), index, name.data(), &length, nullptr, nullptr,
                                          nullptr, nullptr);
        if (result == ERROR_MORE_DATA) {
            // The name is skipped: index still moves on, so the loop cannot stall on it.
            continue;
        }
        if (result != ERROR_SUCCESS) {
            break;  // ERROR_NO_MORE_ITEMS, or the key went meanwhile
        }
        names.emplace_back(name.data(), length);
    }
    return names;
}

std::optional<std::string> Win32RegistryReader::stringValue(View view, const std::string& key,
                                                            const std::string& name) {
    const OpenKey open(m_root, key, KEY_QUERY_VALUE | viewFlag(view));
    if (open.get() == nullptr) {
        return std::nullopt;
    }
    // Room for the longest text read and its terminating NUL, which the registry may lack.
    std::array<BYTE, kMaxValueBytes + 1> data{};
    DWORD type = REG_NONE;
    auto size = static_cast<DWORD>(data.size());
    if (RegQueryValueExA(open.get(), name.c_str(), nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // size counts a stored NUL too: "D:\BF" with its NUL is 6 bytes and is trimmed to 5 below.
    std::string text(reinterpret_cast<const char*>(data.data()), size);
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    // One byte over the limit still fits the buffer when no NUL is stored, so it is refused here;
    // longer data already failed the query.
    if (text.size() > kMaxValueBytes) {
        return std::nullopt;
    }
    return text;
}

}  // namespace installer::win32
