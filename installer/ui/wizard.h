#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/message_box.h"

namespace installer {

class Fpath;
class Fbrowse;
class Fcopy;
class Ffinish;

// The installer's shared module: the game folder to install into, the four windows (each
// loaded on first use, one instance, hidden rather than unloaded), and what their handlers
// share. The way the program ends is given by the caller, so that tests can watch for it.
//
// Title-bar close boxes: closing Fpath, Fcopy or Ffinish ends the program, as their Cancel or
// Finish button does; closing Fbrowse does what its Cancel button does. A closed window would
// otherwise leave the program running with every window hidden.
class Wizard final {
  public:
    Wizard(platform::FileSystem& files, platform::MessageBox& messages,
           std::function<void()> endProgram);
    ~Wizard();
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    // Program start: loads Fpath, whose loading checks for data\stat.inf. When the check
    // passes, shows Fpath and returns true. Otherwise the player has been told, the program
    // has been ended and no window has been shown; the result is false.
    bool Start();

    // The game folder chosen by Fpath's "OK" or the browser's "Ok"; empty at start.
    const std::string& InstallDir() const { return m_installDir; }
    void SetInstallDir(std::string folder) { m_installDir = std::move(folder); }

    // The windows, loaded on first use.
    Fpath& LoadFpath();
    Fbrowse& LoadFbrowse();
    Fcopy& LoadFcopy();
    Ffinish& LoadFfinish();

    // The windows loaded so far; null before their first use.
    Fpath* fpath() const { return m_fpath.get(); }
    Fbrowse* fbrowse() const { return m_fbrowse.get(); }
    Fcopy* fcopy() const { return m_fcopy.get(); }
    Ffinish* ffinish() const { return m_ffinish.get(); }

    platform::FileSystem& files() { return m_files; }
    platform::MessageBox& messages() { return m_messages; }

    // Ends the program at once.
    void EndProgram();

  private:
    platform::FileSystem& m_files;
    platform::MessageBox& m_messages;
    std::function<void()> m_endProgram;
    std::string m_installDir;

    std::unique_ptr<Fpath> m_fpath;
    std::unique_ptr<Fbrowse> m_fbrowse;
    std::unique_ptr<Fcopy> m_fcopy;
    std::unique_ptr<Ffinish> m_ffinish;
};

}  // namespace installer
