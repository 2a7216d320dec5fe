#pragma once
// Frees what it is handed on a thread of its own. Dropping a structure of
// tens of thousands of small blocks (a list of that many tracks read from a
// file) walks the allocator for a tenth of a second, which the thread that
// drops it, the window's, should not spend. What is handed over must refer
// to nothing another thread still uses, and its destructor must touch only
// what it owns. The thread starts with the first hand-over; the destructor
// frees whatever is still waiting and joins it.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LFreeBehind {
public:
    LFreeBehind() = default;
    ~LFreeBehind();
    LFreeBehind(const LFreeBehind&) = delete;
    LFreeBehind& operator=(const LFreeBehind&) = delete;

    // Any thread; a null pointer is ignored. Returns at once.
    template <class T>
    void Free(std::unique_ptr<T> owned)
    {
        if (owned)
            Hand(std::make_unique<Held<T>>(std::move(owned)));
    }
    // Returns once everything handed over so far has been freed.
    void Wait();

private:
    struct Holder {
        virtual ~Holder() = default;
    };
    template <class T>
    struct Held final : Holder {
        explicit Held(std::unique_ptr<T> p) : owned(std::move(p)) { }
        std::unique_ptr<T> owned;
    };
    void Hand(std::unique_ptr<Holder> holder);
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::vector<std::unique_ptr<Holder>> m_waiting;
    bool m_freeing = false;
    bool m_stopping = false;
    std::thread m_thread;
};
