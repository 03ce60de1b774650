/*
 * Keeps shortcuts in a map, so writeSwitcherShortcut can be tested without a Start menu. A test
 * seeds the map with put, arms failures if wanted, runs the function, then checks the stored
 * shortcut and the number of replacements. Read and replacement failures are armed separately, so
 * either step can fail alone.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "files/runtime_error.h"
#include "installer/core/start_menu_shortcut.h"

namespace installer::test_support {

// Stands in for the Start menu's folder of programs: shortcuts in memory, and reads or writes
// that fail on demand with a chosen error number.
class FakeShortcutFolder final : public ShortcutFolder {
  public:
    static constexpr const char* kLocation =
        "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";

    std::string location() const override { return kLocation; }
    std::optional<std::string> descriptionOf(const std::string& name) override {
        // Checked before the lookup, so an armed failure throws even for a name that is not
        // stored.
        if (m_readFailure != 0) {
            throw files::RuntimeError(m_readFailure, "injected fault: read " + name);
        }
        const auto it = m_shortcuts.find(name);
        if (it == m_shortcuts.end()) {
            return std::nullopt;
        }
        return it->second.description;
    }
    void replace(const std::string& name, const Shortcut& shortcut) override {
        // Counts attempts, failed ones too; a count of 0 shows that the code under test never
        // tried to write.
        ++m_replacements;
        if (m_replaceFailure != 0) {
            throw files::RuntimeError(m_replaceFailure, "injected fault: replace " + name);
        }
        m_shortcuts[name] = shortcut;
    }

    void put(const std::string& name, Shortcut shortcut) {
        m_shortcuts[name] = std::move(shortcut);
    }
    // Returns a copy and ignores armed read failures, so a test can still see what is stored after
    // a fault.
    std::optional<Shortcut> shortcut(const std::string& name) const {
        const auto it = m_shortcuts.find(name);
        if (it == m_shortcuts.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    void failReadsWith(int errorNumber) { m_readFailure = errorNumber; }
    void failReplacementsWith(int errorNumber) { m_replaceFailure = errorNumber; }
    int replacements() const { return m_replacements; }

  private:
    std::map<std::string, Shortcut> m_shortcuts;
    int m_readFailure = 0;
    int m_replaceFailure = 0;
    int m_replacements = 0;
};

}  // namespace installer::test_support
