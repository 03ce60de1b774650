#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/windows_api.h"
#include "ui/core/message_box.h"
#include "ui/core/twips_layout.h"

namespace ui::win32 {

// Twips at 1440 per inch: 15 per pixel at 96 DPI, scaled for the screen's DPI.
int twipsToPixels(int twips);
// The system's 8-point dialog font at the screen's DPI, made once for every control.
HFONT dialogFont();

// A place in twips in pixels at the screen's DPI: left, top, right, bottom.
RECT pixelRect(const ui::TwipsPlace& place);

// A control in `parent` at its place in the window's layout table, in the dialog font, with the
// control id `id`.
HWND addControl(HWND parent, const char* className, const char* text, DWORD style, int id,
                const ui::TwipsPlace& place);
// A drop-down list (a drive list: a COMBOBOX of CBS_DROPDOWNLIST) whose field is at its place in
// the layout table, as high as the table says rather than as its font needs, with room below
// for eight rows of its list.
HWND addDropDownList(HWND parent, int id, const ui::TwipsPlace& place);
// The window's outer size for a client area in twips, with its style and menu.
SIZE outerSizeFor(DWORD style, DWORD exStyle, bool hasMenu, const ui::TwipsArea& client);

std::string windowText(HWND window);

// A top-level window of a class registered on first use; messages go to hwnd(). The window
// procedure keeps `this` in the window's user data.
//
// The keyboard as in a dialog box, which these windows are not: activated, the window gives
// the focus to the control that had it when it was last deactivated, or to the one named by
// focusControl(), never to its own frame. Return, which the dialog manager of the message loop
// turns into IDOK where the focused button is not the default one, presses the focused command
// button however it got the focus (set from code, by the mouse, by Tab); elsewhere it does
// nothing.
class Window {
  public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND hwnd() const { return m_handle; }

  protected:
    // Creates the window with a client area in twips (none: the system's default size);
    // className is registered on first use, with the program's icon or with none of its own.
    void create(const char* className, const char* caption, DWORD style, DWORD exStyle, HWND owner,
                HMENU menu, const ui::TwipsArea& client, bool withProgramIcon = true);
    void destroy();
    // The control that gets the keyboard focus: now if the window is the active one, otherwise
    // when it is next activated (shown, restored, clicked).
    void focusControl(HWND control);
    // Handles what the class leaves to the system; a subclass passes on every message it does
    // not handle itself, WM_ACTIVATE and WM_SETFOCUS included.
    virtual LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void pressFocusedButton();

    HWND m_handle = nullptr;
    HWND m_focus = nullptr;
};

// A kernel object the message loop waits for beside the messages (a change notification),
// and what is done each time it is signalled.
struct HandleWait {
    HANDLE handle;
    std::function<void()> signalled;
};

// Runs the message loop until the program posts WM_QUIT or `done` returns true. Keys go
// through IsDialogMessage of the active window, so Tab moves between its controls. Each of
// `waits` is answered when its handle is signalled, between messages; the loop sleeps until a
// message or a signal comes.
void runMessageLoop(const std::function<bool()>& done = nullptr,
                    const std::vector<HandleWait>& waits = {});
// The same, with the waits asked for before each wait: for handles that come and go.
void runMessageLoop(const std::function<bool()>& done,
                    const std::function<std::vector<HandleWait>()>& waits);

// The program's icon (resource 1) at the size asked for, made once per size and kept for the
// rest of the program (never to be destroyed). From the windows' thread only.
HICON programIcon(int size);

// A modal message box with the text, an OK button and no icon, owned by the active window.
class Win32MessageBox final : public ui::MessageBox {
  public:
    explicit Win32MessageBox(std::string title) : m_title(std::move(title)) {}
    void show(const std::string& text) override;

  private:
    std::string m_title;
};

}  // namespace ui::win32
