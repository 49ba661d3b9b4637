#pragma once
// Threads that share out the items of a batch, such as the individuals of
// one generation's fitness testing. The calling thread is one of the jobs,
// so one job starts no thread at all. Which thread takes which item varies
// from run to run; callers keep results per item, so it never shows.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    // Starts jobs - 1 threads (at least one job). Throws std::system_error
    // when the system refuses a thread; the threads already started are
    // stopped again.
    explicit WorkerPool(uint64_t jobs);
    // Stops and joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    uint64_t jobs() const { return _threads.size() + 1; }

    // Calls work(i) once for every i below count, spread over the jobs, and
    // returns when every call has returned. When calls throw, the exception
    // of the lowest i is rethrown here, after all calls have ended (with one
    // job, as in a plain loop, at the first failure). The calling thread
    // works from the back of the batch, the other threads from the front:
    // the last items are often the ones the caller has just made (a
    // generation's new children), whose memory is in its own cache.
    void run(uint64_t count, const std::function<void(uint64_t)>& work);

    // Every processor this process may run on: the smaller of the machine's
    // count and the process's CPU affinity mask; at least 1.
    static uint64_t usable_cores();

private:
    // A worker thread's life: wait for items, work them, wait again.
    void serve();
    // Takes and works runs of items, from the front or the back, until none
    // is left; called with _lock held, returns with it held.
    void work_items(std::unique_lock<std::mutex>& held, bool from_back);
    void stop();

    std::mutex _lock;
    std::condition_variable _items_ready;
    std::condition_variable _batch_done;
    const std::function<void(uint64_t)>* _work = nullptr;
    uint64_t _next = 0;        // items _next .. _end - 1 are not taken yet
    uint64_t _end = 0;
    uint64_t _unfinished = 0;  // items taken or waiting whose call has not returned
    uint64_t _failed_item = 0;
    std::exception_ptr _failure;  // of the lowest failed item so far
    bool _stopping = false;
    std::vector<std::thread> _threads;
};
