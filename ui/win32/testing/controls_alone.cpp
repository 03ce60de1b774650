// controls_alone.exe - shows controls as the programs' windows make them (ui::win32::addControl
// in the dialog font), each alone, with no other control near it, so that the end-to-end tests
// can compare a control in a program's window with the same control drawn alone:
//
//   controls_alone.exe <kind> <width> <height> <text> [<kind> <width> <height> <text>]...
//
// <kind> is "label" (a STATIC), "checkbox" or "option" (a BUTTON, unchecked); each control's
// size is given in twips. They are shown one below the other, 150 twips apart, in the window
// "controls alone" at 500, 400 on the screen, with the control ids 1, 2, ... in the order given.
// Runs until the window is closed. Exit status 2 for bad arguments.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/win32/win32_ui.h"

namespace {

struct Control {
    const char* className;
    DWORD style;
    const char* text;
    int width;
    int height;
};

class ControlsWindow final : public ui::win32::Window {
  public:
    explicit ControlsWindow(const std::vector<Control>& controls) {
        constexpr int kGap = 150;  // twips, 10 pixels at 96 DPI
        ui::TwipsArea client{0, kGap};
        for (const Control& control : controls) {
            client.width = std::max(client.width, control.width + 2 * kGap);
            client.height += control.height + kGap;
        }
        create("ControlsAlone", "controls alone", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0,
               nullptr, nullptr, client, false);
        SetWindowPos(hwnd(), nullptr, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        int top = kGap;
        int id = 1;
        for (const Control& control : controls) {
            ui::win32::addControl(hwnd(), control.className, control.text, control.style, id++,
                                  {kGap, top, control.width, control.height});
            top += control.height + kGap;
        }
        ShowWindow(hwnd(), SW_SHOW);
        UpdateWindow(hwnd());
    }

  private:
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CLOSE) {
            PostQuitMessage(0);
            return 0;
        }
        return ui::win32::Window::onMessage(message, wParam, lParam);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 1) % 4 != 0) {
        return 2;
    }
    std::vector<Control> controls;
    for (int at = 1; at + 3 < argc; at += 4) {
        Control control{"STATIC", SS_LEFT, argv[at + 3], std::atoi(argv[at + 1]),
                        std::atoi(argv[at + 2])};
        if (std::strcmp(argv[at], "checkbox") == 0) {
            control.className = "BUTTON";
            control.style = BS_AUTOCHECKBOX;
        } else if (std::strcmp(argv[at], "option") == 0) {
            control.className = "BUTTON";
            control.style = BS_AUTORADIOBUTTON;
        } else if (std::strcmp(argv[at], "label") != 0) {
            return 2;
        }
        controls.push_back(control);
    }
    const ControlsWindow window(controls);
    ui::win32::runMessageLoop();
    return 0;
}
