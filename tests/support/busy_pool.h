#pragma once

#include <memory>
#include <utility>

#include <QSemaphore>
#include <QThreadPool>

namespace korvis::testing {

// Keeps every thread of the global pool busy until released, so that work handed to the pool
// waits for the test to let it run.
class BusyPool
{
public:
    BusyPool()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int thread = 0; thread < m_threads; ++thread)
            QThreadPool::globalInstance()->start([gate = m_gate] { gate->acquire(); });
    }
    ~BusyPool() { release(); }

    void release() { m_gate->release(std::exchange(m_threads, 0)); }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    int m_threads;
};

} // namespace korvis::testing
