/*
 * Builds the installer's windows and passes what the user does in them to the wizard's logic,
 * which calls back through the view interfaces to show, hide and fill them. A shared base makes
 * the frame and sorts its messages: button clicks go to the window's own command handler, the
 * close box to a callback that tells the logic which window was meant. The windows decide nothing
 * about the installation themselves. Each is made when the logic first asks for it and then kept,
 * so the logic must be set before any window is requested.
 */
#include "windows/setup/wizard_windows.h"

#include <utility>

namespace setup {
namespace {

// The ids need only be unique within one window, because each window receives its own WM_COMMAND.
// That is why 101 can be OK, Copy or Finish.
constexpr int kCommand1 = 101;
constexpr int kCommand2 = 102;
constexpr int kCommand3 = 103;
constexpr int kText1 = 104;
constexpr int kDir1 = 105;
constexpr int kDrive1 = 106;

// WM_COMMAND packs the notification code in the high word and the control id in the low word. A
// click on id 102 arrives as 0x00000066 and matches kCommand2, while a text change in kText1
// arrives as 0x03000068 and is rejected by its code.
bool clicked(WPARAM wParam, int id) {
    return HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == id;
}

}  // namespace

// The frame is created here, before a derived constructor's body runs, so that body already has a
// valid hwnd() to put its controls on.
WizardWindowBase::WizardWindowBase(const char* className, const char* caption, int width,
                                   int height, bool programIcon, std::function<void()> closeAsked)
    : m_closeAsked(std::move(closeAsked)) {
    create(className, caption, WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, nullptr,
           nullptr, width, height, programIcon);
}

// The flag tells showModal() whether to keep waiting. UpdateWindow paints a pending client area
// now, without waiting for the message loop to get to it.
void WizardWindowBase::show() {
    m_shown = true;
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
    UpdateWindow(hwnd());
}

// Clearing the flag is also what ends the loop in showModal(). The window is only hidden, so its
// controls keep their contents for the next show().
void WizardWindowBase::hide() {
    m_shown = false;
    ShowWindow(hwnd(), SW_HIDE);
}

HWND WizardWindowBase::button(const char* text, int id, int left, int top, int width, int height) {
    return win32::addControl(hwnd(), "BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP, id, left, top,
                             width, height);
}

HWND WizardWindowBase::label(const char* text, int left, int top, int width, int height) {
    return win32::addControl(hwnd(), "STATIC", text, SS_LEFT, 0, left, top, width, height);
}

// WM_CLOSE is answered here and not passed on, since the default handling would destroy the
// window. The logic thus chooses what closing means, and the handle stays valid.
LRESULT WizardWindowBase::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            command(wParam, lParam);
            return 0;
        case WM_CLOSE:
            m_closeAsked();
            return 0;
        default:
            return win32::Window::onMessage(message, wParam, lParam);
    }
}

class WizardWindows::FolderWindow final : public WizardWindowBase,
                                          public installer::FolderWindowView {
  public:
    // The close callback captures the parameter, not m_logic, because the base class is
    // constructed before that member is set.
    explicit FolderWindow(installer::WizardLogic& logic)
        : WizardWindowBase("SetupFpath", "Form1", 6030, 1965, true,
                           [&logic] { logic.closeAsked(installer::WizardWindow::Folder); }),
          m_logic(logic) {
        // Created in the tab order: Text1 (first focus), Command1, Command2, Command3.
        m_text =
            win32::addControl(hwnd(), "EDIT", "C:\\Program Files\\EA GAMES\\Battlefield 1942",
                              ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kText1, 120, 600, 5535, 285);
        button("OK", kCommand1, 3840, 1560, 975, 375);
        button("Cancel", kCommand2, 4920, 1560, 975, 375);
        button("Browse", kCommand3, 120, 1080, 1095, 375);
        label("Please Choose your Battlefield Directory.", 240, 120, 3375, 255);
        SetFocus(m_text);
    }
    void showWindow() override { show(); }
    void hideWindow() override { hide(); }
    void setFolderText(const std::string& folder) override {
        SetWindowTextA(m_text, folder.c_str());
    }

  private:
    bool command(WPARAM wParam, LPARAM /*lParam*/) override {
        if (clicked(wParam, kCommand1)) {
            // The text is read at the moment of the click, so a typed path counts as much as one
            // placed there by setFolderText().
            m_logic.folderOkClicked(win32::windowText(m_text));
        } else if (clicked(wParam, kCommand2)) {
            m_logic.endClicked();
        } else if (clicked(wParam, kCommand3)) {
            m_logic.browseClicked();
        }
        return true;
    }

    installer::WizardLogic& m_logic;
    HWND m_text = nullptr;
};

// Lets the user pick a folder from a drive list and a folder list. The logic hears of each change
// reported by the lists and can answer through showFolder(), which only sets the label.
class WizardWindows::BrowseWindow final : public WizardWindowBase,
                                          public installer::BrowseWindowView {
  public:
    explicit BrowseWindow(installer::WizardLogic& logic)
        : WizardWindowBase("SetupFbrowse", "Browse", 2430, 3495, false,
                           [&logic] { logic.closeAsked(installer::WizardWindow::Browse); }),
          m_logic(logic) {
        // Created in the tab order: Drive1 (first focus), Dir1, Command1, Command2.
        m_drive =
            win32::addControl(hwnd(), "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                              kDrive1, 120, 2640, 2175, 315 * 8);
        // LBS_NOINTEGRALHEIGHT keeps the list box at the given height; otherwise Windows would
        // shrink it to a whole number of rows.
        HWND folders = win32::addControl(
            hwnd(), "LISTBOX", "",
            LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, kDir1, 120,
            960, 2175, 1665);
        button("Ok", kCommand1, 120, 3000, 855, 495);
        button("Cancel", kCommand2, 1200, 3000, 855, 495);
        m_label = label("", 240, 240, 2055, 615);
        // Both controls must exist first, as their handles are handed over here. The callbacks are
        // attached afterwards, so they cannot fire during this construction.
        m_lists = std::make_unique<win32::FolderLists>(folders, m_drive);
        m_lists->folderChanged = [this](const std::string& f) { m_logic.browseFolderChanged(f); };
        m_lists->folderUnreadable = [this](const std::string& m) {
            m_logic.browseFolderUnreadable(m);
        };
    }
    void showWindow() override { show(); }
    void hideWindow() override { hide(); }
    // Runs a nested message loop, so the caller resumes only after the loop ends. The loop's
    // condition is met once hide() clears the shown flag, which means an OK or Cancel path has to
    // hide this window.
    void showModal() override {
        show();
        SetFocus(m_drive);
        win32::runMessageLoop([this] { return !isShown(); });
    }
    void showFolder(const std::string& folder) override { SetWindowTextA(m_label, folder.c_str()); }

  private:
    bool command(WPARAM wParam, LPARAM lParam) override {
        // The lists see the message first; one they claim is finished and never reaches the button
        // checks.
        if (m_lists->command(wParam, lParam)) {
            return true;
        }
        if (clicked(wParam, kCommand1)) {
            // The result comes from the lists, not from the label's text.
            m_logic.browseOkClicked(m_lists->folder());
        } else if (clicked(wParam, kCommand2)) {
            m_logic.browseCancelClicked();
        }
        return true;
    }

    installer::WizardLogic& m_logic;
    HWND m_drive = nullptr;
    HWND m_label = nullptr;
    std::unique_ptr<win32::FolderLists> m_lists;
};

class WizardWindows::CopyWindow final : public WizardWindowBase, public installer::CopyWindowView {
  public:
    explicit CopyWindow(installer::WizardLogic& logic)
        : WizardWindowBase("SetupFcopy", "Copying FIles", 3360, 1050, true,
                           [&logic] { logic.closeAsked(installer::WizardWindow::Copy); }),
          m_logic(logic) {
        m_prompt = label("Please Wait coping files...", 120, 120, 4455, 255);
        label("Copying:", 120, 480, 615, 255);
        m_copying = label("", 840, 480, 1095, 255);
        m_copyButton = button("Copy", kCommand1, 1920, 600, 615, 375);
        button("Cancel", kCommand2, 2640, 600, 615, 375);
    }
    void showWindow() override {
        show();
        SetFocus(m_copyButton);
    }
    void hideWindow() override { hide(); }
    void setPrompt(const std::string& text) override { SetWindowTextA(m_prompt, text.c_str()); }
    // Called with a file name to display; the UpdateWindow call handles this window's pending
    // painting at once, even if the caller does not return to the message loop soon.
    void showCopying(const std::string& fileName) override {
        SetWindowTextA(m_copying, fileName.c_str());
        UpdateWindow(hwnd());
    }

  private:
    bool command(WPARAM wParam, LPARAM /*lParam*/) override {
        if (clicked(wParam, kCommand1)) {
            m_logic.copyClicked();
        } else if (clicked(wParam, kCommand2)) {
            m_logic.endClicked();
        }
        return true;
    }

    installer::WizardLogic& m_logic;
    HWND m_prompt = nullptr;
    HWND m_copying = nullptr;
    HWND m_copyButton = nullptr;
};

class WizardWindows::FinishWindow final : public WizardWindowBase,
                                          public installer::WizardWindowView {
  public:
    explicit FinishWindow(installer::WizardLogic& logic)
        : WizardWindowBase("SetupFfinish", "Done", 4005, 1635, true,
                           [&logic] { logic.closeAsked(installer::WizardWindow::Finish); }),
          m_logic(logic) {
        label("Thank you for using Torvane Switcher by Ostravik.", 240, 120, 3735, 735);
        label("You will find the \"Kordex.exe\" in your BattleField Mods directory.", 240, 720,
              3855, 735);
        m_finish = button("Finish", kCommand1, 2880, 1080, 1095, 495);
    }
    void showWindow() override {
        show();
        SetFocus(m_finish);
    }
    void hideWindow() override { hide(); }

  private:
    bool command(WPARAM wParam, LPARAM /*lParam*/) override {
        if (clicked(wParam, kCommand1)) {
            // Finish takes the same route as Cancel in the folder and copy windows: endClicked().
            m_logic.endClicked();
        }
        return true;
    }

    installer::WizardLogic& m_logic;
    HWND m_finish = nullptr;
};

WizardWindows::WizardWindows(platform::MessageBox& messages) : m_messages(messages) {}

// Defined here because the unique_ptr members need the complete window classes to delete them, and
// the header only declares those.
WizardWindows::~WizardWindows() = default;

// Later calls return the same object, so the folder text survives hiding. m_logic is dereferenced
// without a check: setLogic() has to come first.
installer::FolderWindowView& WizardWindows::folderWindow() {
    if (!m_folder) {
        m_folder = std::make_unique<FolderWindow>(*m_logic);
    }
    return *m_folder;
}

installer::BrowseWindowView& WizardWindows::browseWindow() {
    if (!m_browse) {
        m_browse = std::make_unique<BrowseWindow>(*m_logic);
    }
    return *m_browse;
}

installer::CopyWindowView& WizardWindows::copyWindow() {
    if (!m_copy) {
        m_copy = std::make_unique<CopyWindow>(*m_logic);
    }
    return *m_copy;
}

installer::WizardWindowView& WizardWindows::finishWindow() {
    if (!m_finish) {
        m_finish = std::make_unique<FinishWindow>(*m_logic);
    }
    return *m_finish;
}

}  // namespace setup
