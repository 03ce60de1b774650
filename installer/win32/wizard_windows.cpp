#include "installer/win32/wizard_windows.h"

#include <utility>

#include "installer/core/form_layout.h"

namespace installer::win32 {
namespace {

constexpr int kCommand1 = 101;
constexpr int kCommand2 = 102;
constexpr int kCommand3 = 103;
constexpr int kText1 = 104;
constexpr int kDir1 = 105;
constexpr int kDrive1 = 106;
constexpr int kLabel1 = 107;
constexpr int kLabel2 = 108;
constexpr int kLabel3 = 109;

namespace layout = installer::layout;

bool clicked(WPARAM wParam, int id) {
    return HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == id;
}

}  // namespace

WizardWindowBase::WizardWindowBase(const char* className, const char* caption,
                                   const ui::TwipsArea& client, bool programIcon,
                                   std::function<void()> closeAsked)
    : m_closeAsked(std::move(closeAsked)) {
    create(className, caption, WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, nullptr,
           nullptr, client, programIcon);
}

void WizardWindowBase::show() {
    m_shown = true;
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
    UpdateWindow(hwnd());
}

void WizardWindowBase::hide() {
    m_shown = false;
    ShowWindow(hwnd(), SW_HIDE);
}

HWND WizardWindowBase::button(const char* text, int id, const ui::TwipsPlace& place) {
    return ui::win32::addControl(hwnd(), "BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP, id, place);
}

HWND WizardWindowBase::label(const char* text, int id, const ui::TwipsPlace& place) {
    return ui::win32::addControl(hwnd(), "STATIC", text, SS_LEFT, id, place);
}

LRESULT WizardWindowBase::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            command(wParam, lParam);
            return 0;
        case WM_CLOSE:
            m_closeAsked();
            return 0;
        default:
            return ui::win32::Window::onMessage(message, wParam, lParam);
    }
}

class WizardWindows::FolderWindow final : public WizardWindowBase,
                                          public installer::FolderWindowView {
  public:
    explicit FolderWindow(installer::WizardLogic& logic)
        : WizardWindowBase("SetupFpath", "Form1", layout::fpath::kClient, true,
                           [&logic] { logic.closeAsked(installer::WizardWindow::Folder); }),
          m_logic(logic) {
        // Created in the tab order: Text1 (first focus), Command1, Command2, Command3.
        m_text = ui::win32::addControl(
            hwnd(), "EDIT", "C:\\Program Files\\EA GAMES\\Battlefield 1942",
            ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kText1, layout::fpath::kText1);
        button("OK", kCommand1, layout::fpath::kCommand1);
        button("Cancel", kCommand2, layout::fpath::kCommand2);
        button("Browse", kCommand3, layout::fpath::kCommand3);
        label("Please Choose your Battlefield Directory.", kLabel1, layout::fpath::kLabel1);
        focusControl(m_text);
    }
    void showWindow() override { show(); }
    void hideWindow() override { hide(); }
    void setFolderText(const std::string& folder) override {
        SetWindowTextA(m_text, folder.c_str());
    }

  private:
    bool command(WPARAM wParam, LPARAM /*lParam*/) override {
        if (clicked(wParam, kCommand1)) {
            m_logic.folderOkClicked(ui::win32::windowText(m_text));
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

// Shown modally over its owner, the first window, which is disabled while it is shown, as a modal
// window's owner is: the player can neither type into the owner nor press its buttons.
class WizardWindows::BrowseWindow final : public WizardWindowBase,
                                          public installer::BrowseWindowView {
  public:
    BrowseWindow(installer::WizardLogic& logic, HWND owner)
        : WizardWindowBase("SetupFbrowse", "Browse", layout::fbrowse::kClient, false,
                           [&logic] { logic.closeAsked(installer::WizardWindow::Browse); }),
          m_logic(logic),
          m_owner(owner) {
        // Created in the tab order: Drive1 (first focus), Dir1, Command1, Command2.
        m_drive = ui::win32::addDropDownList(hwnd(), kDrive1, layout::fbrowse::kDrive1);
        HWND folders = ui::win32::addControl(
            hwnd(), "LISTBOX", "",
            LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, kDir1,
            layout::fbrowse::kDir1);
        button("Ok", kCommand1, layout::fbrowse::kCommand1);
        button("Cancel", kCommand2, layout::fbrowse::kCommand2);
        m_label = label("", kLabel1, layout::fbrowse::kLabel1);
        m_lists = std::make_unique<ui::win32::FolderLists>(folders, m_drive);
        m_lists->folderChanged = [this](const std::string& f) { m_logic.browseFolderChanged(f); };
        m_lists->folderUnreadable = [this](const std::string& m) {
            m_logic.browseFolderUnreadable(m);
        };
    }
    void showWindow() override { show(); }
    void hideWindow() override {
        if (!m_modal) {
            hide();
            return;
        }
        // The owner takes input again before the browser hides, so that the system activates
        // it rather than another program's window.
        m_modal = false;
        EnableWindow(m_owner, TRUE);
        hide();
        SetForegroundWindow(m_owner);
    }
    void showModal() override {
        m_modal = true;
        EnableWindow(m_owner, FALSE);
        focusControl(m_drive);
        show();
        ui::win32::runMessageLoop([this] { return !isShown(); });
    }
    void showFolder(const std::string& folder) override { SetWindowTextA(m_label, folder.c_str()); }

  private:
    bool command(WPARAM wParam, LPARAM lParam) override {
        if (m_lists->command(wParam, lParam)) {
            return true;
        }
        if (clicked(wParam, kCommand1)) {
            m_logic.browseOkClicked(m_lists->folder());
        } else if (clicked(wParam, kCommand2)) {
            m_logic.browseCancelClicked();
        }
        return true;
    }

    installer::WizardLogic& m_logic;
    HWND m_owner;
    bool m_modal = false;
    HWND m_drive = nullptr;
    HWND m_label = nullptr;
    std::unique_ptr<ui::win32::FolderLists> m_lists;
};

class WizardWindows::CopyWindow final : public WizardWindowBase, public installer::CopyWindowView {
  public:
    explicit CopyWindow(installer::WizardLogic& logic)
        : WizardWindowBase("SetupFcopy", "Copying FIles", layout::fcopy::kClient, true,
                           [&logic] { logic.closeAsked(installer::WizardWindow::Copy); }),
          m_logic(logic) {
        m_prompt = label("Please Wait coping files...", kLabel1, layout::fcopy::kLabel1);
        label("Copying:", kLabel2, layout::fcopy::kLabel2);
        m_copying = label("", kLabel3, layout::fcopy::kLabel3);
        m_copyButton = button("Copy", kCommand1, layout::fcopy::kCommand1);
        button("Cancel", kCommand2, layout::fcopy::kCommand2);
    }
    void showWindow() override {
        focusControl(m_copyButton);
        show();
    }
    void hideWindow() override { hide(); }
    void setPrompt(const std::string& text) override { SetWindowTextA(m_prompt, text.c_str()); }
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
        : WizardWindowBase("SetupFfinish", "Done", layout::ffinish::kClient, true,
                           [&logic] { logic.closeAsked(installer::WizardWindow::Finish); }),
          m_logic(logic) {
        label("Thank you for using Torvane Switcher by Ostravik.", kLabel1,
              layout::ffinish::kLabel1);
        label("You will find the \"Kordex.exe\" in your BattleField Mods directory.", kLabel2,
              layout::ffinish::kLabel2);
        m_finish = button("Finish", kCommand1, layout::ffinish::kCommand1);
    }
    void showWindow() override {
        focusControl(m_finish);
        show();
    }
    void hideWindow() override { hide(); }

  private:
    bool command(WPARAM wParam, LPARAM /*lParam*/) override {
        if (clicked(wParam, kCommand1)) {
            m_logic.endClicked();
        }
        return true;
    }

    installer::WizardLogic& m_logic;
    HWND m_finish = nullptr;
};

WizardWindows::WizardWindows(ui::MessageBox& messages) : m_messages(messages) {}

WizardWindows::~WizardWindows() = default;

installer::FolderWindowView& WizardWindows::folderWindow() {
    if (!m_folder) {
        m_folder = std::make_unique<FolderWindow>(*m_logic);
    }
    return *m_folder;
}

installer::BrowseWindowView& WizardWindows::browseWindow() {
    if (!m_browse) {
        folderWindow();  // the owner, loaded first in any case
        m_browse = std::make_unique<BrowseWindow>(*m_logic, m_folder->hwnd());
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

}  // namespace installer::win32
