#pragma once

#include <functional>
#include <optional>
#include <string>

#include "files/file_system.h"

namespace installer {

// A window of the wizard as its logic drives it.
class WizardWindowView {
  public:
    virtual ~WizardWindowView() = default;

    virtual void showWindow() = 0;
    // Hidden, not unloaded: the window keeps what it shows.
    virtual void hideWindow() = 0;
};

// The first window, "Form1": the game folder's text box.
class FolderWindowView : public WizardWindowView {
  public:
    virtual void setFolderText(const std::string& folder) = 0;
};

// The folder browser "Browse", opened modally over the first window.
class BrowseWindowView : public WizardWindowView {
  public:
    // Shows the browser and returns once it has been hidden again.
    virtual void showModal() = 0;
    // The label above the lists shows the lists' folder.
    virtual void showFolder(const std::string& folder) = 0;
};

// The copy window "Copying FIles".
class CopyWindowView : public WizardWindowView {
  public:
    // The first label: what the player is asked to do.
    virtual void setPrompt(const std::string& text) = 0;
    // The label beside "Copying:".
    virtual void showCopying(const std::string& fileName) = 0;
};

// The wizard's four windows as the front end provides them: each loaded on first use, one
// instance, hidden rather than unloaded. The Qt front end is Wizard; the tests use a fake.
class WizardWindows {
  public:
    virtual ~WizardWindows() = default;

    virtual FolderWindowView& folderWindow() = 0;
    virtual BrowseWindowView& browseWindow() = 0;
    virtual CopyWindowView& copyWindow() = 0;
    virtual WizardWindowView& finishWindow() = 0;
    // A modal message box; returns once the player has dismissed it.
    virtual void showMessage(const std::string& text) = 0;
};

enum class WizardWindow { Folder, Browse, Copy, Finish };

// Everything the wizard decides: the data check at start, the game folder InstallDir, which
// window follows which, the copy, and how the program ends. The windows pass each event here and
// never touch each other.
//
// Title-bar close boxes: closing the first, the copy or the finish window ends the program, as
// its Cancel or Finish button does; closing the browser does what its Cancel button does. A
// closed window would otherwise leave the program running with every window hidden.
//
// One window at a time is the wizard's step: the first window, the browser over it, the copy
// window, the finish window. An event of a window that is not the step (the first window's
// "OK" or "Browse" while the browser is open, the browser's buttons once it is hidden, "Copy"
// before or after the copy window's turn) changes nothing, so the game folder cannot change
// behind the player's back. The ways to end the program are always open.
class WizardLogic final {
  public:
    // What a successful copy does last, before the finish window: adds the installed switcher
    // to the desktop's menu where the system has one, and returns the message for the player
    // when that fails (addSwitcherToMenu for the real program; nothing by default).
    using AfterCopy = std::function<std::optional<std::string>(const std::string& installDir)>;
    // The folder the first window's text box starts with: where the game is found on this
    // system (firstGameFolder over the system's places; kDefaultInstallDir by default).
    using FindGameFolder = std::function<std::string()>;

    // `endProgram` ends the process at once (tests watch for it instead).
    WizardLogic(files::FileSystem& files, WizardWindows& windows, std::function<void()> endProgram,
                AfterCopy afterCopy = {}, FindGameFolder findGameFolder = {});

    // Program start: checks for data\stat.inf. When it is there, puts the folder where the game
    // is found into the first window's text box, shows the window and returns true. Otherwise
    // the player is told, the program is ended before any window is shown, and the result is
    // false. InstallDir stays empty until "OK" or the browser's "Ok".
    bool start();

    // The game folder chosen by the first window's "OK" or the browser's "Ok"; empty at start.
    const std::string& installDir() const { return m_installDir; }

    // The first window. "OK" takes the text box's text as it stands: not trimmed, not checked.
    void folderOkClicked(const std::string& text);
    void browseClicked();
    // The browser.
    void browseFolderChanged(const std::string& folder);
    void browseFolderUnreadable(const std::string& message);
    void browseOkClicked(const std::string& folder);
    // The copy window. A failed copy is reported and the window stays, so the player can remove
    // the cause and press "Copy" again; the files copied so far stay in place.
    void copyClicked();
    // The first window's and the copy window's Cancel, and Finish: the program ends at once.
    void endClicked();
    // The browser's Cancel.
    void browseCancelClicked();
    void closeAsked(WizardWindow window);

  private:
    // The browser's Ok and Cancel: the first window is the step again.
    void closeBrowser();
    void endProgram();

    files::FileSystem& m_files;
    WizardWindows& m_windows;
    std::function<void()> m_endProgram;
    AfterCopy m_afterCopy;
    FindGameFolder m_findGameFolder;
    std::string m_installDir;
    // The window whose events count now.
    WizardWindow m_step = WizardWindow::Folder;
};

}  // namespace installer
