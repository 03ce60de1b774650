// window_layout.exe - prints, for the end-to-end tests, where a shown window of a running
// program has its controls, in twips at the screen's DPI, so that the tests compare them with
// the windows' layout tables:
//
//   window_layout.exe <caption>
//
// takes the shown top-level window with that caption and prints "client <width> <height>" for the
// window's client area, then one line per control,
// "<control id> <class> <left> <top> <width> <height>" from the client area's top left corner,
// in the order the controls were made. Exit status 1 when no window has that caption, 2 for a
// bad argument.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "ui/win32/testing/shown_window.h"

namespace {

int g_dpi = 96;

int twips(int pixels) {
    return MulDiv(pixels, 1440, g_dpi);
}

BOOL CALLBACK printControl(HWND control, LPARAM parent) {
    if (GetParent(control) != reinterpret_cast<HWND>(parent)) {
        return TRUE;  // a control's own child, such as a combo box's field
    }
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, reinterpret_cast<HWND>(parent), reinterpret_cast<POINT*>(&rect), 2);
    char className[64] = {};
    GetClassNameA(control, className, sizeof className);
    std::printf("%d %s %d %d %d %d\n", GetDlgCtrlID(control), className, twips(rect.left),
                twips(rect.top), twips(rect.right - rect.left), twips(rect.bottom - rect.top));
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    HWND window = ui::win32::test_support::shownWindowWithCaption(argv[1]);
    if (window == nullptr) {
        return 1;
    }
    HDC screen = GetDC(nullptr);
    g_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    RECT client{};
    GetClientRect(window, &client);
    std::printf("client %d %d\n", twips(client.right), twips(client.bottom));
    EnumChildWindows(window, printControl, reinterpret_cast<LPARAM>(window));
    return 0;
}
