#pragma once

// POSIX only: the threads on which NativeFileSystem waits for the disk.

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

namespace files {

// Threads kept for the file system's life, each making one waiting call at a time (a flush, a
// copy of a big file), all set going at the same moment. Making a thread takes longer than
// some flushes; and flushes that start together reach the disk in one go, where flushes that
// start one after another, as their threads are made, can cost the disk a flush of its cache
// each. The threads sleep until they are given work: an idle program is never woken.
class WaitingThreads final {
  public:
    WaitingThreads();
    WaitingThreads(const WaitingThreads&) = delete;
    WaitingThreads& operator=(const WaitingThreads&) = delete;
    WaitingThreads(WaitingThreads&&) = delete;
    WaitingThreads& operator=(WaitingThreads&&) = delete;
    ~WaitingThreads();

    // Calls `work(i)` for every i below `count` and returns once all have returned, each on a
    // thread of its own: the kept threads, made the first time they are needed, while the
    // calling thread waits (work beyond the most threads kept runs on the calling thread); a
    // count of one runs on the calling thread. While another thread is using the kept threads,
    // work(0) runs here and the others on threads made for this call alone. Where no thread
    // can be made, the rest run here, one after another. `work` must not throw.
    template <typename Work>
    void runAll(std::size_t count, const Work& work) {
        runAll(
            count,
            [](const void* context, std::size_t index) {
                (*static_cast<const Work*>(context))(index);
            },
            &work);
    }

    // The most threads kept; a call with more work runs the rest one after another.
    static constexpr std::size_t kMostThreads = 32;

  private:
    using Call = void (*)(const void* context, std::size_t index);
    struct Thread;

    void runAll(std::size_t count, Call call, const void* context);
    bool addThread() noexcept;
    static void* loop(void* self);

    std::mutex m_inUse;
    std::vector<std::unique_ptr<Thread>> m_threads;
    Call m_call = nullptr;
    const void* m_context = nullptr;
    std::atomic<std::size_t> m_running{0};
};

}  // namespace files
