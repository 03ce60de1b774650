#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

namespace ui::win32::test_support {

struct CaptionSearch {
    const char* caption;
    HWND found;
};

inline BOOL CALLBACK takeShownWithCaption(HWND window, LPARAM wanted) {
    auto* search = reinterpret_cast<CaptionSearch*>(wanted);
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    if (IsWindowVisible(window) != FALSE && std::strcmp(text, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The shown top-level window whose caption is `caption`, or null: for the test tools that
// look at a running program's windows.
inline HWND shownWindowWithCaption(const char* caption) {
    CaptionSearch search{caption, nullptr};
    EnumWindows(takeShownWithCaption, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace ui::win32::test_support
