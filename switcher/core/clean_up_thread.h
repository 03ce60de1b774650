#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "files/file_system.h"
#include "files/file_transaction.h"

namespace switcher {

// One thread, made for the first switch and kept until the end, that finishes each switch after
// its answer: flushing the folders, then deleting the kept versions and the journal, holding the
// switch's lock until that is done. Waking a sleeping thread takes a fraction of the time that
// making one does, and a thread with nothing to do sleeps without ever being woken.
class CleanUpThread final {
  public:
    CleanUpThread() = default;
    CleanUpThread(const CleanUpThread&) = delete;
    CleanUpThread& operator=(const CleanUpThread&) = delete;
    CleanUpThread(CleanUpThread&&) = delete;
    CleanUpThread& operator=(CleanUpThread&&) = delete;
    // Finishes the clean-up handed over, then ends the thread.
    ~CleanUpThread();

    // Hands over a clean-up and the lock it holds, and returns at once; the last one must be
    // done (wait()). Throws std::system_error, taking nothing, when no thread can be made.
    void start(files::FileTransaction::CleanUp&& cleanUp, std::unique_ptr<files::FileLock>&& lock);
    // Returns once the clean-up handed over last is done.
    void wait() noexcept;

  private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<files::FileTransaction::CleanUp> m_cleanUp;
    std::unique_ptr<files::FileLock> m_lock;
    bool m_busy = false;
    bool m_ending = false;
    std::thread m_thread;  // last: made after everything it uses, ended first
};

}  // namespace switcher
