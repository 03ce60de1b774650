/*
 * Keeps menu entries in a map, so code that uses a MenuEntryFolder can run without touching a
 * disk. A test seeds entries with put, arms failures, runs the code, then checks entry and the
 * counters. put and entry go straight to the map: they are not counted and armed failures do not
 * affect them.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "files/runtime_error.h"
#include "installer/core/desktop_entry.h"

namespace installer::test_support {

// Stands in for the player's applications folder: entries in memory, and reads or writes that
// fail on demand with a chosen error number.
class FakeMenuEntryFolder final : public MenuEntryFolder {
  public:
    static constexpr const char* kLocation = "/home/player/.local/share/applications";

    std::string location() const override { return kLocation; }
    std::optional<std::string> read(const std::string& name, std::size_t maxBytes) override {
        // Counted before the failure check, so reads() includes attempts that threw.
        ++m_reads;
        m_lastMaxBytes = maxBytes;
        if (m_readFailure != 0) {
            throw files::RuntimeError(m_readFailure, "injected fault: read " + name);
        }
        const auto it = m_entries.find(name);
        if (it == m_entries.end()) {
            return std::nullopt;
        }
        // The whole entry comes back even when it is longer than maxBytes; the limit is only
        // recorded for lastMaxBytes().
        return it->second;
    }
    void replace(const std::string& name, std::string_view content) override {
        ++m_replacements;
        // Thrown before the map is touched, so a failed replacement leaves the old content in
        // place.
        if (m_replaceFailure != 0) {
            throw files::RuntimeError(m_replaceFailure, "injected fault: replace " + name);
        }
        m_entries[name] = std::string(content);
    }

    void put(const std::string& name, std::string content) { m_entries[name] = std::move(content); }
    // The entry's content, "<missing>" when there is none.
    std::string entry(const std::string& name) const {
        const auto it = m_entries.find(name);
        return it == m_entries.end() ? "<missing>" : it->second;
    }
    // Stays in force for every later read until set again; 0 turns the failure off.
    void failReadsWith(int errorNumber) { m_readFailure = errorNumber; }
    void failReplacementsWith(int errorNumber) { m_replaceFailure = errorNumber; }
    int reads() const { return m_reads; }
    int replacements() const { return m_replacements; }
    std::size_t lastMaxBytes() const { return m_lastMaxBytes; }

  private:
    std::map<std::string, std::string> m_entries;
    int m_readFailure = 0;
    int m_replaceFailure = 0;
    int m_reads = 0;
    int m_replacements = 0;
    std::size_t m_lastMaxBytes = 0;
};

}  // namespace installer::test_support
