/*
 * Finishes clean-ups on one worker thread, which start() makes on first use. start() stores the
 * job with its lock and sets m_busy; loop() takes both, works without the mutex and clears m_busy,
 * which releases wait(). The mutex guards the job, the lock and both flags, and one condition
 * variable serves both directions, hence notify_all().
 */
#include "switcher/core/clean_up_thread.h"

#include <utility>

namespace switcher {

CleanUpThread::~CleanUpThread() {
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CleanUpThread::start(files::FileTransaction::CleanUp&& cleanUp,
                          std::unique_ptr<files::FileLock>&& lock) {
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { loop(); });  // may throw: nothing is taken yet
    }
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_cleanUp.emplace(std::move(cleanUp));
        m_lock = std::move(lock);
        m_busy = true;
    }
    m_changed.notify_all();
}

void CleanUpThread::wait() noexcept {
    std::unique_lock<std::mutex> guard(m_mutex);
    m_changed.wait(guard, [this] { return !m_busy; });
}

void CleanUpThread::loop() {
    std::unique_lock<std::mutex> guard(m_mutex);
    for (;;) {
        m_changed.wait(guard, [this] { return m_busy || m_ending; });
        // m_busy is tested before ending, so a job handed over just before destruction is still
        // finished.
        if (!m_busy) {
            return;  // ending, with nothing left to do
        }
        std::optional<files::FileTransaction::CleanUp> cleanUp(std::move(m_cleanUp));
        // Moving from an optional leaves it engaged, so it is emptied explicitly.
        m_cleanUp.reset();
        std::unique_ptr<files::FileLock> lock = std::move(m_lock);
        guard.unlock();
        cleanUp->finish();
        cleanUp.reset();
        lock.reset();  // the next switch may begin
        guard.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

}  // namespace switcher
