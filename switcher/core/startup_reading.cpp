/*
 * Runs the startup read on a worker thread and hands its return value or exception to the caller
 * of result(), where the join makes both members readable without a lock.
 */
#include "switcher/core/startup_reading.h"

#include <system_error>

namespace switcher {

StartupReading::StartupReading(Switcher& switcher) : m_switcher(switcher) {
    try {
        m_thread = std::thread([this] {
            try {
                m_asksForGameFolder = m_switcher.readStartupFiles();
            } catch (...) {
                m_failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread: result() reads the files.
    }
}

StartupReading::~StartupReading() {
    // Still joinable when result() was never called; destroying a joinable std::thread would
    // terminate the program.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool StartupReading::result() {
    if (!m_thread.joinable()) {
        return m_switcher.readStartupFiles();
    }
    m_thread.join();
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    return m_asksForGameFolder;
}

}  // namespace switcher
