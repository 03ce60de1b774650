#pragma once

#include <exception>
#include <thread>

#include "switcher/core/switcher.h"

namespace switcher {

// Switcher::readStartupFiles() on a thread of its own, started at construction, so that a
// front end builds its windows meanwhile. Until result() has returned, nothing but this thread
// may use the Switcher or its FileSystem. When no thread can be started, result() reads the
// files itself.
class StartupReading {
  public:
    explicit StartupReading(Switcher& switcher);
    StartupReading(const StartupReading&) = delete;
    StartupReading& operator=(const StartupReading&) = delete;
    StartupReading(StartupReading&&) = delete;
    StartupReading& operator=(StartupReading&&) = delete;
    ~StartupReading();

    // Waits for the reading: what readStartupFiles() returned, or throws what it threw. Once.
    bool result();

  private:
    Switcher& m_switcher;
    bool m_asksForGameFolder = false;
    std::exception_ptr m_failure;
    std::thread m_thread;  // last: it starts once the members above are made
};

}  // namespace switcher
