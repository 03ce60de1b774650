#include "files/waiting_threads.h"

#include <algorithm>

namespace files {
namespace {

// A waiting thread makes one system call, or copies a file and may build an error message;
// this is plenty, and only the pages it touches are ever used.
constexpr std::size_t kStack = std::size_t{1024} * 1024;

// pthread_create with a stack of `stackSize` bytes where one can be asked for.
bool startThread(pthread_t& thread, void* (*body)(void*), void* argument, std::size_t stackSize) {
    pthread_attr_t attributes;
    const bool sized = ::pthread_attr_init(&attributes) == 0;
    if (sized) {
        ::pthread_attr_setstacksize(&attributes, stackSize);
    }
    const bool started =
        ::pthread_create(&thread, sized ? &attributes : nullptr, body, argument) == 0;
    if (sized) {
        ::pthread_attr_destroy(&attributes);
    }
    return started;
}

struct NewThread {
    void (*call)(const void*, std::size_t) = nullptr;
    const void* context = nullptr;
    std::size_t index = 0;

    static void* run(void* self) {
        const auto* thread = static_cast<const NewThread*>(self);
        thread->call(thread->context, thread->index);
        return nullptr;
    }
};

// Calls `call(context, i)` for every i below `count`, each but the first on a new thread with a
// stack of `stackSize` bytes, and returns once all have returned.
void runOnNewThreads(std::size_t count, void (*call)(const void* context, std::size_t index),
                     const void* context, std::size_t stackSize) {
    std::vector<NewThread> threads(count, NewThread{call, context, 0});
    std::vector<pthread_t> started;
    started.reserve(count);
    for (std::size_t i = 1; i < count; ++i) {
        threads[i].index = i;
        pthread_t thread{};
        if (!startThread(thread, &NewThread::run, &threads[i], stackSize)) {
            break;  // no more threads to be had: the rest run here, one after another
        }
        started.push_back(thread);
    }
    if (count > 0) {
        call(context, 0);
    }
    for (std::size_t i = started.size() + 1; i < count; ++i) {
        call(context, i);
    }
    for (const pthread_t thread : started) {
        ::pthread_join(thread, nullptr);
    }
}

}  // namespace

struct WaitingThreads::Thread {
    WaitingThreads* owner = nullptr;
    std::size_t index = 0;  // the work it does: work(index)
    pthread_t handle{};
    std::binary_semaphore go{0};
    bool stop = false;  // read once `go` is released
};

WaitingThreads::WaitingThreads() = default;

WaitingThreads::~WaitingThreads() {
    const std::lock_guard<std::mutex> use(m_inUse);
    for (const std::unique_ptr<Thread>& thread : m_threads) {
        thread->stop = true;
        thread->go.release();
    }
    for (const std::unique_ptr<Thread>& thread : m_threads) {
        ::pthread_join(thread->handle, nullptr);
    }
}

void* WaitingThreads::loop(void* self) {
    auto* thread = static_cast<Thread*>(self);
    WaitingThreads& owner = *thread->owner;
    for (;;) {
        thread->go.acquire();
        if (thread->stop) {
            return nullptr;
        }
        owner.m_call(owner.m_context, thread->index);
        if (owner.m_running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            owner.m_running.notify_one();
        }
    }
}

bool WaitingThreads::addThread() noexcept {
    try {
        m_threads.reserve(m_threads.size() + 1);
        auto thread = std::make_unique<Thread>();
        thread->owner = this;
        thread->index = m_threads.size();
        if (!startThread(thread->handle, &WaitingThreads::loop, thread.get(), kStack)) {
            return false;
        }
        m_threads.push_back(std::move(thread));  // cannot throw: room was made above
        return true;
    } catch (...) {
        return false;  // no memory: the rest of the work runs on the calling thread
    }
}

void WaitingThreads::runAll(std::size_t count, Call call, const void* context) {
    if (count <= 1) {
        if (count == 1) {
            call(context, 0);
        }
        return;
    }
    std::unique_lock<std::mutex> use(m_inUse, std::try_to_lock);
    if (!use.owns_lock()) {
        runOnNewThreads(count, call, context, kStack);
        return;
    }
    const std::size_t wanted = std::min(count, kMostThreads);
    while (m_threads.size() < wanted && addThread()) {
    }
    const std::size_t helpers = std::min(wanted, m_threads.size());
    m_call = call;
    m_context = context;
    m_running.store(helpers, std::memory_order_relaxed);
    for (std::size_t i = 0; i < helpers; ++i) {
        m_threads[i]->go.release();
    }
    // The calling thread takes no work of its own while there are kept threads for it: a
    // thread it has just woken may be queued on its processor, and would wait there until a
    // copy done here had finished.
    for (std::size_t i = helpers; i < count; ++i) {
        call(context, i);
    }
    for (std::size_t left = m_running.load(std::memory_order_acquire); left != 0;
         left = m_running.load(std::memory_order_acquire)) {
        m_running.wait(left, std::memory_order_acquire);
    }
    m_call = nullptr;
    m_context = nullptr;
}

}  // namespace files
