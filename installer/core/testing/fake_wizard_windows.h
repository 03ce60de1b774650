/*
 * Builds each wizard window on first request and writes what happens to it into one log, so a test
 * can compare the whole sequence of calls. The accessors pass through loaded, which creates the
 * window with a Recorder bound to that log; the window's overrides then only add lines. Messages
 * go into the same log without a window name.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "installer/core/wizard_logic.h"

namespace installer::test_support {

// Stands in for the wizard's four windows: records, in order, each window's loading and each
// call the logic makes, one line per call ("Fpath: shown", "message: ...").
class FakeWizardWindows final : public WizardWindows {
  public:
    FolderWindowView& folderWindow() override { return loaded(m_folder, "Fpath"); }
    BrowseWindowView& browseWindow() override { return loaded(m_browse, "Fbrowse"); }
    CopyWindowView& copyWindow() override { return loaded(m_copy, "Fcopy"); }
    WizardWindowView& finishWindow() override { return loaded(m_finish, "Ffinish"); }
    void showMessage(const std::string& text) override { log.push_back("message: " + text); }

    std::vector<std::string> log;

  private:
    // Records one window's calls in the shared log, each after the window's name.
    class Recorder {
      public:
        // Keeps a reference to the log, not a copy, so lines from different windows stand in the
        // order of the calls.
        Recorder(std::vector<std::string>& log, std::string name)
            : m_log(log), m_name(std::move(name)) {}
        void operator()(const std::string& what) const { m_log.push_back(m_name + ": " + what); }

      private:
        std::vector<std::string>& m_log;
        std::string m_name;
    };

    // Supplies the show and hide calls the views share; a derived window adds only its own, and
    // the finish window needs no more than these.
    template <typename View>
    class Window : public View {
      public:
        explicit Window(Recorder record) : m_record(std::move(record)) {}
        void showWindow() override { m_record("shown"); }
        void hideWindow() override { m_record("hidden"); }

      protected:
        Recorder m_record;
    };

    class Folder final : public Window<FolderWindowView> {
      public:
        using Window::Window;
        void setFolderText(const std::string& folder) override { m_record("text " + folder); }
    };

    class Browse final : public Window<BrowseWindowView> {
      public:
        using Window::Window;
        // Returns at once without waiting for a choice.
        void showModal() override { m_record("modal"); }
        void showFolder(const std::string& folder) override { m_record("folder " + folder); }
    };

    class Copy final : public Window<CopyWindowView> {
      public:
        using Window::Window;
        void setPrompt(const std::string& text) override { m_record("prompt " + text); }
        void showCopying(const std::string& fileName) override { m_record("copying " + fileName); }
    };

    using Finish = Window<WizardWindowView>;

    // The first call logs the loading before it makes the window; later calls return the same
    // object and log nothing. Calling folderWindow().showWindow() twice gives "Fpath: loaded",
    // "Fpath: shown", "Fpath: shown".
    template <typename Fake>
    Fake& loaded(std::unique_ptr<Fake>& window, const char* name) {
        if (!window) {
            log.push_back(std::string(name) + ": loaded");
            window = std::make_unique<Fake>(Recorder(log, name));
        }
        return *window;
    }

    std::unique_ptr<Folder> m_folder;
    std::unique_ptr<Browse> m_browse;
    std::unique_ptr<Copy> m_copy;
    std::unique_ptr<Finish> m_finish;
};

}  // namespace installer::test_support
