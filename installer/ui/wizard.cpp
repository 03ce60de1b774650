/*
 * Builds the installer's windows when they are first asked for and keeps each until the Wizard
 * goes, so the references handed out stay valid for its whole life.
 */
#include "installer/ui/wizard.h"

#include "installer/ui/fbrowse.h"
#include "installer/ui/fcopy.h"
#include "installer/ui/ffinish.h"
#include "installer/ui/fpath.h"

namespace installer {

Wizard::Wizard(platform::FileSystem& files, platform::MessageBox& messages,
               std::function<void()> endProgram)
    : m_files(files), m_messages(messages), m_endProgram(std::move(endProgram)) {}

// The windows go in the reverse order of their loading; the browser may refer to Fpath.
Wizard::~Wizard() {
    m_ffinish.reset();
    m_fcopy.reset();
    m_fbrowse.reset();
    m_fpath.reset();
}

bool Wizard::Start() {
    // LoadFpath only constructs the window; its Form_Load runs here, and a false result leaves it
    // loaded but hidden.
    if (!LoadFpath().Form_Load()) {
        return false;
    }
    m_fpath->show();
    return true;
}

Fpath& Wizard::LoadFpath() {
    if (!m_fpath) {
        m_fpath = std::make_unique<Fpath>(*this);
    }
    return *m_fpath;
}

Fbrowse& Wizard::LoadFbrowse() {
    if (!m_fbrowse) {
        m_fbrowse = std::make_unique<Fbrowse>(*this);
    }
    return *m_fbrowse;
}

Fcopy& Wizard::LoadFcopy() {
    if (!m_fcopy) {
        m_fcopy = std::make_unique<Fcopy>(*this);
        // The window is stored before Form_Load runs, so fcopy() and a nested LoadFcopy() already
        // return this instance instead of making a second one.
        m_fcopy->Form_Load();
    }
    return *m_fcopy;
}

Ffinish& Wizard::LoadFfinish() {
    if (!m_ffinish) {
        m_ffinish = std::make_unique<Ffinish>(*this);
    }
    return *m_ffinish;
}

void Wizard::EndProgram() {
    if (m_endProgram) {
        m_endProgram();
    }
}

}  // namespace installer
