/*
 * Converts names between the program's 8-bit text and native paths: on Windows each direction asks
 * for the length first and converts with a second call, elsewhere the bytes pass unchanged.
 */
#include "files/native_text.h"

#include "files/windows_api.h"

namespace files {

#ifdef _WIN32

// Characters the code page cannot express become its default character ("?"), which no
// program path can name; nothing fails.
NativePath nativePathOf(std::string_view programText) {
    // The system call rejects a length of zero, so empty text is answered before it.
    if (programText.empty()) {
        return {};
    }
    const int size = static_cast<int>(programText.size());
    // The length is measured because one character may take two bytes in some code pages; given a
    // size, the call adds no terminating null.
    const int wideSize = ::MultiByteToWideChar(CP_ACP, 0, programText.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, programText.data(), size, wide.data(), wideSize);
    return NativePath(std::move(wide));
}

std::string programTextOf(const NativePath& native) {
    const std::wstring& wide = native.native();
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int narrowSize =
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(narrowSize), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), narrowSize, nullptr,
                          nullptr);
    return narrow;
}

#else

NativePath nativePathOf(std::string_view programText) {
    return NativePath(std::string(programText));
}

std::string programTextOf(const NativePath& native) {
    return native.string();
}

#endif

}  // namespace files
