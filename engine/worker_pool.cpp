// Worker threads with one lock and two condition variables; no item is
// handed out or counted outside the lock.
#include "worker_pool.h"

#include <algorithm>
#include <sched.h>

Worker_pool::Worker_pool(uint64_t jobs)
{
    const uint64_t threads = std::max<uint64_t>(jobs, 1) - 1;
    try {
        _threads.reserve(threads);
        for (uint64_t t = 0; t < threads; ++t)
            _threads.emplace_back([this] { serve(); });
    } catch (...) {
        stop();
        throw;
    }
}

Worker_pool::~Worker_pool()
{
    stop();
}

void Worker_pool::stop()
{
    {
        const std::lock_guard<std::mutex> hold(_lock);
        _stopping = true;
    }
    _items_ready.notify_all();
    for (std::thread& t : _threads)
        t.join();
    _threads.clear();
}

void Worker_pool::run(uint64_t count, const std::function<void(uint64_t)>& work)
{
    if (_threads.empty()) {
        for (uint64_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::unique_lock<std::mutex> held(_lock);
    _work = &work;
    _count = count;
    _next = 0;
    _unfinished = count;
    _failure = nullptr;
    _items_ready.notify_all();
    work_items(held);
    _batch_done.wait(held, [this] { return _unfinished == 0; });
    _work = nullptr;
    _count = 0;
    if (_failure) {
        std::exception_ptr failure = _failure;
        _failure = nullptr;
        std::rethrow_exception(failure);
    }
}

void Worker_pool::serve()
{
    std::unique_lock<std::mutex> held(_lock);
    for (;;) {
        _items_ready.wait(held, [this] { return _stopping || _next < _count; });
        if (_stopping)
            return;
        work_items(held);
    }
}

void Worker_pool::work_items(std::unique_lock<std::mutex>& held)
{
    while (_next < _count) {
        const uint64_t item = _next++;
        const std::function<void(uint64_t)>& work = *_work;
        held.unlock();
        std::exception_ptr failure;
        try {
            work(item);
        } catch (...) {
            failure = std::current_exception();
        }
        held.lock();
        if (failure && (!_failure || item < _failed_item)) {
            _failure = failure;
            _failed_item = item;
        }
        if (--_unfinished == 0)
            _batch_done.notify_all();
    }
}

uint64_t Worker_pool::usable_cores()
{
    uint64_t cores = std::thread::hardware_concurrency();
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
        const uint64_t allowed = CPU_COUNT(&mask);
        if (allowed > 0 && (cores == 0 || allowed < cores))
            cores = allowed;
    }
    return std::max<uint64_t>(cores, 1);
}
