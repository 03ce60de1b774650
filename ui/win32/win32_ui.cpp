/*
 * Turns sizes given in twips into pixels at the screen's DPI, builds windows and controls from
 * them, and runs the thread's message loop. Controls pass through pixelRect() and addControl(),
 * which give them a place and the shared font. A Window registers its class, then receives its
 * messages through one static procedure that finds the object in the window's user data and hands
 * them to the virtual onMessage(). The message loop offers each message to the active window as
 * dialog input first, which is where the Return handling in Window gets its IDOK. DPI, font and
 * icons are kept in function statics once made.
 */
#include "ui/win32/win32_ui.h"

#include <utility>
#include <vector>

namespace ui::win32 {
namespace {

// Asked of the screen once, on the first call; a reading of zero or less falls back to 96, so
// later conversions never scale by zero.
int screenDpi() {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int found = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return found > 0 ? found : 96;
    }();
    return dpi;
}

}  // namespace

int twipsToPixels(int twips) {
    // MulDiv rounds to the nearest pixel: 1770 twips at 96 DPI are 1770 * 96 / 1440 = 118.
    return MulDiv(twips, screenDpi(), 1440);
}

HFONT dialogFont() {
    // A negative height asks for the character height without internal leading: 8 points at 96 DPI
    // give 10.67, rounded to -11. Controls share this handle, so no window may delete it.
    static HFONT font = [] {
        // "MS Shell Dlg" is the system's dialog font (MS Sans Serif or its successor).
        HFONT made = CreateFontA(-MulDiv(8, screenDpi(), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                 FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg");
        return made != nullptr ? made : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

RECT pixelRect(const ui::TwipsPlace& place) {
    const int left = twipsToPixels(place.left);
    const int top = twipsToPixels(place.top);
    // Width and height are converted on their own, so equal widths stay equal wherever a control
    // stands. The right edge can differ by a pixel from converting the sum: at 96 DPI, left 22 and
    // width 22 give 1 + 1 = 2, while 44 twips would give 3.
    return RECT{left, top, left + twipsToPixels(place.width), top + twipsToPixels(place.height)};
}

HWND addControl(HWND parent, const char* className, const char* text, DWORD style, int id,
                const ui::TwipsPlace& place) {
    const RECT at = pixelRect(place);
    HWND control = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, at.left,
                                   at.top, at.right - at.left, at.bottom - at.top, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleA(nullptr), nullptr);
    // A new control draws in the system font until it is told otherwise. FALSE leaves out the
    // immediate redraw.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont()), FALSE);
    return control;
}

HWND addDropDownList(HWND parent, int id, const ui::TwipsPlace& place) {
    // A COMBOBOX takes the height of its field and its list together.
    HWND list = addControl(parent, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, id,
                           {place.left, place.top, place.width, place.height * 8});
    // CB_SETITEMHEIGHT sets the field's text height, which is not quite what CB_GETITEMHEIGHT
    // reports: the first change shows how far the two differ, the second one hits the height.
    const auto height = [list] {
        // For a closed drop-down list the window rectangle covers the field alone, not the room
        // kept for the list.
        RECT field{};
        GetWindowRect(list, &field);
        return static_cast<LRESULT>(field.bottom - field.top);
    };
    const RECT wanted = pixelRect(place);
    const LRESULT wantedHeight = wanted.bottom - wanted.top;
    const LRESULT firstHeight = height();
    const LRESULT textHeight = SendMessageA(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    // CB_GETITEMHEIGHT answers -1 on failure, and then there is no text height to correct from.
    if (textHeight <= 0 || firstHeight == wantedHeight) {
        return list;
    }
    // For example, with 21 wanted, 24 found and a text height of 16, this sets 13. If the field
    // then measures 22, the overshoot is 1 and the second message sets 12.
    SendMessageA(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 textHeight + wantedHeight - firstHeight);
    const LRESULT overshoot = height() - wantedHeight;
    if (overshoot != 0) {
        SendMessageA(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                     textHeight + wantedHeight - firstHeight - overshoot);
    }
    return list;
}

SIZE outerSizeFor(DWORD style, DWORD exStyle, bool hasMenu, const ui::TwipsArea& client) {
    RECT rect{0, 0, twipsToPixels(client.width), twipsToPixels(client.height)};
    AdjustWindowRectEx(&rect, style, hasMenu ? TRUE : FALSE, exStyle);
    // The frame grows outwards from the client area, so left and top are usually negative and the
    // size has to be taken as a difference.
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

std::string windowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    // One more than the length, for the terminating null that GetWindowTextA writes but does not
    // count in its result.
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(window, text.data(), length + 1);
    return std::string(text.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

HICON programIcon(int size) {
    // Each size is made from the resource once, however many windows use it (LR_SHARED would
    // hand out the first size loaded for every size).
    static std::vector<std::pair<int, HICON>> loaded;
    for (const auto& [loadedSize, icon] : loaded) {
        if (loadedSize == size) {
            return icon;
        }
    }
    const auto icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1),
                                                    IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    // A failed load is not remembered, so the next call for that size tries again.
    if (icon != nullptr) {
        loaded.emplace_back(size, icon);
    }
    return icon;
}

Window::~Window() {
    // By now the subclass part is gone; destroy() detaches the object first, so the closing
    // messages make no virtual call.
    destroy();
}

void Window::create(const char* className, const char* caption, DWORD style, DWORD exStyle,
                    HWND owner, HMENU menu, const ui::TwipsArea& client, bool withProgramIcon) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA known{};
    known.cbSize = sizeof(known);
    // The class is registered by the first window that uses the name, and its choice of icon then
    // holds for later windows of that class.
    if (GetClassInfoExA(instance, className, &known) == FALSE) {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &Window::procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = className;
        if (withProgramIcon) {
            windowClass.hIcon = programIcon(32);
            windowClass.hIconSm = programIcon(16);
        }
        RegisterClassExA(&windowClass);
    }
    SIZE outer = {0, 0};
    if (client.width > 0) {
        outer = outerSizeFor(style, exStyle, menu != nullptr, client);
    }
    // The handle is stored by procedure() during WM_NCCREATE, so onMessage() can already use it
    // while this call is still running.
    CreateWindowExA(exStyle, className, caption, style, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx,
                    outer.cy, owner, menu, instance, this);
}

void Window::destroy() {
    if (m_handle != nullptr) {
        // DestroyWindow sends its messages before it returns. With the user data cleared they get
        // the default handling, so a subclass does not see WM_DESTROY from here.
        SetWindowLongPtrA(m_handle, GWLP_USERDATA, 0);
        DestroyWindow(m_handle);
        m_handle = nullptr;
    }
}

void Window::focusControl(HWND control) {
    m_focus = control;
    if (GetActiveWindow() == m_handle && IsWindowVisible(m_handle) != FALSE) {
        SetFocus(control);
    }
}

LRESULT Window::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                // Remembered for the next activation, as a dialog box does.
                HWND focus = GetFocus();
                // When the focus is on the frame or nowhere, the control remembered earlier is
                // kept.
                if (focus != nullptr && IsChild(m_handle, focus) != FALSE) {
                    m_focus = focus;
                }
            }
            // The system gives the focus to the frame, which passes it on (WM_SETFOCUS).
            return DefWindowProcA(m_handle, message, wParam, lParam);
        case WM_SETFOCUS:
            // The remembered control may have been destroyed, hidden or disabled since; then the
            // focus is not passed on.
            if (m_focus != nullptr && IsChild(m_handle, m_focus) != FALSE &&
                IsWindowVisible(m_focus) != FALSE && IsWindowEnabled(m_focus) != FALSE) {
                SetFocus(m_focus);
            }
            return 0;
        default:
            return DefWindowProcA(m_handle, message, wParam, lParam);
    }
}

void Window::pressFocusedButton() {
    HWND focus = GetFocus();
    // Only a direct child counts, since its id is sent to this window; a combo box's inner field
    // does not.
    if (focus == nullptr || GetParent(focus) != m_handle || IsWindowEnabled(focus) == FALSE) {
        return;
    }
    // Push buttons answer with one of these two bits, whether default or not; other controls leave
    // Return without effect.
    const LRESULT code = SendMessageA(focus, WM_GETDLGCODE, 0, 0);
    if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
        // What the dialog manager sends for Return on the default button.
        SendMessageA(m_handle, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                     reinterpret_cast<LPARAM>(focus));
    }
}

LRESULT CALLBACK Window::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* self = static_cast<Window*>(created->lpCreateParams);
        self->m_handle = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Null for messages that come before WM_NCCREATE and for those sent once destroy() has cleared
    // it.
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // Return where no default button has the focus: IsDialogMessage's IDOK, from no control
    // (no control has that id).
    if (message == WM_COMMAND && wParam == IDOK && lParam == 0) {
        self->pressFocusedButton();
        return 0;
    }
    return self->onMessage(message, wParam, lParam);
}

namespace {

// The next message, waiting for it as GetMessageA does; while none comes, each signalled
// handle of the waits is answered, and the waits are asked for again, since an answer may
// change them. False on WM_QUIT (or a failure), with `message` holding it.
bool nextMessage(MSG& message, const std::function<std::vector<HandleWait>()>& currentWaits) {
    std::vector<HandleWait> waits = currentWaits();
    if (waits.empty()) {
        // GetMessageA gives 0 for WM_QUIT and -1 for an error; both count as the end.
        return GetMessageA(&message, nullptr, 0, 0) > 0;
    }
    // Queued messages go first; the handles are looked at only when the queue is empty.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) == FALSE) {
        std::vector<HANDLE> handles;
        handles.reserve(waits.size());
        for (const HandleWait& wait : waits) {
            handles.push_back(wait.handle);
        }
        const auto count = static_cast<DWORD>(handles.size());
        // MWMO_INPUTAVAILABLE also wakes for input that is already queued but was seen by an
        // earlier peek, which would otherwise be slept through. The call fails above 63 handles,
        // and messages are then served alone.
        const DWORD woke = MsgWaitForMultipleObjectsEx(count, handles.data(), INFINITE, QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE);
        if (woke == WAIT_FAILED) {
            return GetMessageA(&message, nullptr, 0, 0) > 0;  // messages alone, as before
        }
        // With two handles, results 0 and 1 name a handle, and 2 means that a message came, which
        // the next peek picks up.
        if (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + count) {
            waits[woke - WAIT_OBJECT_0].signalled();
            waits = currentWaits();
            if (waits.empty()) {
                return GetMessageA(&message, nullptr, 0, 0) > 0;
            }
        }
    }
    return message.message != WM_QUIT;
}

}  // namespace

void runMessageLoop(const std::function<bool()>& done, const std::vector<HandleWait>& waits) {
    // Capturing by reference is enough, because the loop returns before the caller's list can go
    // away.
    runMessageLoop(done, [&waits] { return waits; });
}

void runMessageLoop(const std::function<bool()>& done,
                    const std::function<std::vector<HandleWait>()>& waits) {
    MSG message{};
    while (!(done && done())) {
        if (!nextMessage(message, waits)) {
            if (message.message == WM_QUIT) {
                // Taking WM_QUIT off the queue uses it up, so it is posted again with the same
                // exit code; otherwise a nested loop would end alone.
                PostQuitMessage(static_cast<int>(message.wParam));  // for the outer loop
            }
            return;
        }
        HWND active = GetActiveWindow();
        // A message handled here has already been translated and dispatched, so sending it on
        // would deliver it twice.
        if (active != nullptr && IsDialogMessageA(active, &message) != FALSE) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Win32MessageBox::show(const std::string& text) {
    // Without an active window the owner is null, and MB_TASKMODAL then disables the thread's
    // top-level windows until the box is closed.
    MessageBoxA(GetActiveWindow(), text.c_str(), m_title.c_str(), MB_OK | MB_TASKMODAL);
}

}  // namespace ui::win32
