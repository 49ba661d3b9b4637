// Worker threads with one lock and two condition variables; no item is
// handed out or counted outside the lock.
#include "engine/worker_pool.h"

#include <algorithm>
#include <sched.h>

WorkerPool::WorkerPool(uint64_t jobs)
{
    const uint64_t threads = std::max<uint64_t>(jobs, 1) - 1;
    try {
        _threads.reserve(threads);
        for (uint64_t t = 0; t < threads; ++t)
            _threads.emplace_back([this] { serve(); });
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a std::thread that
        // is still joinable ends the program, so the threads already started are joined here.
        stop();
        throw;
    }
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::stop()
{
    {
        const std::lock_guard<std::mutex> hold(_lock);
        // Set under the lock so that a worker cannot miss it between testing its wait condition
        // and falling asleep.
        _stopping = true;
    }
    _items_ready.notify_all();
    for (std::thread& t : _threads)
        t.join();
    _threads.clear();
}

void WorkerPool::run(uint64_t count, const std::function<void(uint64_t)>& work)
{
    if (_threads.empty()) {
        for (uint64_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::unique_lock<std::mutex> held(_lock);
    _work = &work;
    _next = 0;
    _end = count;
    _unfinished = count;
    // _failed_item needs no reset: it is read only once _failure is set.
    _failure = nullptr;
    _items_ready.notify_all();
    work_items(held, true);
    // No item is left to take by now, but other threads may still be inside their calls, which use
    // the caller's work.
    _batch_done.wait(held, [this] { return _unfinished == 0; });
    _work = nullptr;
    if (_failure) {
        std::exception_ptr failure = _failure;
        _failure = nullptr;
        std::rethrow_exception(failure);
    }
}

void WorkerPool::serve()
{
    std::unique_lock<std::mutex> held(_lock);
    for (;;) {
        _items_ready.wait(held, [this] { return _stopping || _next < _end; });
        if (_stopping)
            return;
        work_items(held, false);
    }
}

void WorkerPool::work_items(std::unique_lock<std::mutex>& held, bool from_back)
{
    while (_next < _end) {
        // Runs of neighbouring items, shrinking as the batch runs out: few
        // trips to the lock while there is much left, an even finish, and
        // neighbours (often neighbours in memory too) on one thread.
        const uint64_t taken = std::max<uint64_t>(1, (_end - _next) / (2 * jobs()));
        // With 100 items left and 4 jobs a run is 100 / 8 = 12 items, the next 88 / 8 = 11; below
        // 16 left they go singly. From the back, the first run is items 88 to 99.
        uint64_t first = _next;
        if (from_back) {
            _end -= taken;
            first = _end;
        } else {
            _next += taken;
        }
        const std::function<void(uint64_t)>& work = *_work;
        held.unlock();
        uint64_t failed_item = 0;
        std::exception_ptr failure;
        for (uint64_t item = first; item < first + taken; ++item) {
            try {
                work(item);
            } catch (...) {
                // Items go upwards, so the first failure is the lowest of this run; the rest are
                // still called.
                if (!failure) {
                    failure = std::current_exception();
                    failed_item = item;
                }
            }
        }
        held.lock();
        // Runs end in any order, so the lowest item is found by comparing.
        if (failure && (!_failure || failed_item < _failed_item)) {
            _failure = failure;
            _failed_item = failed_item;
        }
        _unfinished -= taken;
        if (_unfinished == 0)
            _batch_done.notify_all();
    }
}

uint64_t WorkerPool::usable_cores()
{
    uint64_t cores = std::thread::hardware_concurrency();
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
        const uint64_t allowed = CPU_COUNT(&mask);
        // hardware_concurrency may return 0 for unknown; then the mask's count is used alone.
        if (allowed > 0 && (cores == 0 || allowed < cores))
            cores = allowed;
    }
    return std::max<uint64_t>(cores, 1);
}
