/*
 * Runs submitted jobs one at a time on one worker thread, and lets a running job post calls to the
 * window's thread or wait for one to finish there. All of this shares a State, guarded by one
 * mutex, whose condition variable wakes waiters when a job is queued, ends or is removed, or when
 * a window call completes. Stopping marks the state as stopping, drops the queued jobs and
 * requests the running job's stop. It then cancels that job again and again until it returns or
 * the bound passes, and finally joins the thread or, on timeout, detaches it.
 */
#include "app/workspace/WindowWorker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Zentrova {
namespace {

// How long a stopping worker waits after a cancel before it cancels again: a cancel that
// reaches the driver before it starts the statement is lost.
constexpr std::chrono::milliseconds kCancelInterval{50};

} // namespace

// Held through a shared_ptr by the worker, its thread, every job context and every posted call, so
// it outlives a detached thread.
struct WorkerJobContext::State
{
    struct Entry
    {
        WindowWorker::JobId id = 0;
        WindowWorker::Job job;
        WindowWorker::Cancel cancel;
        std::stop_source stop;
    };

    explicit State(IWindowThread& target) noexcept : window(&target) {}

    std::mutex mutex;
    // The condition variable must be a condition_variable_any so that waits can also end on a
    // stop_token.
    std::condition_variable_any changed;
    std::deque<Entry> queue;
    // Ids start at 1 because 0 means "no job" and is what a refused Submit returns.
    WindowWorker::JobId nextId = 1;
    WindowWorker::JobId running = 0;
    // The running job waits in CallOnWindow.
    bool waitingForWindow = false;
    WindowWorker::Cancel runningCancel;
    // Holds no stop state while nothing runs, so request_stop on it then does nothing.
    std::stop_source runningStop{std::nostopstate};
    bool stopping = false;
    // Read and written on the window's thread only.
    bool windowOpen = true;
    IWindowThread* window;
};

namespace {

using State = WorkerJobContext::State;

// Once stopping is set, calls are dropped. A call posted earlier still checks windowOpen when it
// runs, so a call that reaches the window after Stop is skipped.
void PostToWindow(const std::shared_ptr<State>& state, std::function<void()> call)
{
    std::lock_guard lock(state->mutex);
    if (state->stopping)
        return;
    state->window->Post([state, call = std::move(call)] {
        if (state->windowOpen)
            call();
    });
}

void RunJobs(std::stop_token threadStop, const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        // The wait returns false only when the thread's stop is requested and the queue is empty,
        // which Stop arranges by swapping the queue out.
        if (!state->changed.wait(lock, threadStop, [&] { return !state->queue.empty(); }))
            return;
        State::Entry entry = std::move(state->queue.front());
        state->queue.pop_front();
        state->running = entry.id;
        state->runningCancel = std::move(entry.cancel);
        state->runningStop = entry.stop;
        // The job runs unlocked so that Submit, CancelJob and window calls can take the mutex
        // meanwhile.
        lock.unlock();
        entry.job(WorkerJobContext(state, entry.stop.get_token()));
        // Destroys the job's captures while still unlocked.
        entry.job = nullptr;
        lock.lock();
        WindowWorker::Cancel cancel = std::move(state->runningCancel);
        state->running = 0;
        state->runningCancel = nullptr;
        state->runningStop = std::stop_source(std::nostopstate);
        // Wakes WaitUntilDone and EndRunning, which wait for running to change.
        state->changed.notify_all();
        // The job's own things go outside the lock.
        lock.unlock();
        cancel = nullptr;
        lock.lock();
    }
}

} // namespace

void WorkerJobContext::PostToWindow(std::function<void()> call) const
{
    Zentrova::PostToWindow(m_state, std::move(call));
}

// Blocks the job until the window's thread has run call. Returns false when stopping or the job's
// stop comes first. done lives in a shared_ptr because the posted lambda may still run after an
// early return. When the window is closed, call never runs, and only the job's stop token ends the
// wait.
bool WorkerJobContext::CallOnWindow(std::function<void()> call) const
{
    auto done = std::make_shared<bool>(false); // guarded by the state's mutex
    std::unique_lock lock(m_state->mutex);
    if (m_state->stopping || m_stop.stop_requested())
        return false;
    m_state->window->Post([state = m_state, done, call = std::move(call)] {
        if (!state->windowOpen)
            return;
        call();
        std::lock_guard doneLock(state->mutex);
        *done = true;
        state->changed.notify_all();
    });
    m_state->waitingForWindow = true;
    m_state->changed.wait(lock, m_stop, [&] { return *done; });
    m_state->waitingForWindow = false;
    return *done;
}

WindowWorker::WindowWorker(IWindowThread& window)
    : m_state(std::make_shared<WorkerJobContext::State>(window)),
      m_thread([state = m_state](std::stop_token stop) { RunJobs(std::move(stop), state); })
{}

WindowWorker::~WindowWorker()
{
    Stop();
}

void WindowWorker::Post(std::function<void()> call)
{
    Zentrova::PostToWindow(m_state, std::move(call));
}

// Returns 0 once Stop has begun. Otherwise ids increase from 1.
WindowWorker::JobId WindowWorker::Submit(Job job, Cancel cancel)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopping)
        return 0;
    const JobId id = m_state->nextId++;
    m_state->queue.push_back({id, std::move(job), std::move(cancel), std::stop_source()});
    m_state->changed.notify_all();
    return id;
}

// Affects only the job that is running. The cancel callback runs with the state's mutex held.
void WindowWorker::CancelJob(JobId id)
{
    std::lock_guard lock(m_state->mutex);
    if (id != 0 && m_state->running == id && m_state->runningCancel)
        m_state->runningCancel();
}

bool WindowWorker::IsBusy() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running != 0;
}

bool WindowWorker::IsWaitingForWindow() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->waitingForWindow;
}

bool WindowWorker::RemoveQueued(JobId id)
{
    State::Entry removed; // goes after the lock
    std::lock_guard lock(m_state->mutex);
    auto& queue = m_state->queue;
    const auto queued =
        std::find_if(queue.begin(), queue.end(), [id](const auto& entry) { return entry.id == id; });
    if (id == 0 || queued == queue.end())
        return false;
    removed = std::move(*queued);
    queue.erase(queued);
    m_state->changed.notify_all();
    return true;
}

bool WindowWorker::IsDone(JobId id) const
{
    std::lock_guard lock(m_state->mutex);
    return IsDoneLocked(id);
}

// An id that is neither running nor queued, unknown ids included, counts as done.
bool WindowWorker::WaitUntilDone(JobId id, std::chrono::milliseconds bound) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, bound, [&] { return IsDoneLocked(id); });
}

bool WindowWorker::IsDoneLocked(JobId id) const
{
    return m_state->running != id && std::none_of(m_state->queue.begin(), m_state->queue.end(),
                                                  [id](const auto& entry) { return entry.id == id; });
}

// A queued job is removed without running. A job that is not running counts as stopped. A running
// job gets its stop requested and then the repeated cancels of EndRunning.
bool WindowWorker::StopJob(JobId id, std::chrono::milliseconds bound)
{
    if (id == 0)
        return true;
    State::Entry dropped;
    {
        std::lock_guard lock(m_state->mutex);
        auto& queue = m_state->queue;
        const auto queued =
            std::find_if(queue.begin(), queue.end(), [id](const auto& entry) { return entry.id == id; });
        if (queued != queue.end()) {
            dropped = std::move(*queued);
            queue.erase(queued);
            return true;
        }
        if (m_state->running != id)
            return true;
        if (m_state->stopping)
            return false; // Stop has cancelled it already
        m_state->runningStop.request_stop();
    }
    return EndRunning(id, bound);
}

bool WindowWorker::Stop(std::chrono::milliseconds bound)
{
    // After an earlier join or detach, this reports only whether a job still runs.
    if (!m_thread.joinable()) {
        std::lock_guard lock(m_state->mutex);
        return m_state->running == 0;
    }
    std::deque<State::Entry> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->queue);
        m_state->runningStop.request_stop();
    }
    // windowOpen is written outside the lock, which fits only when Stop runs on the window's
    // thread.
    m_state->windowOpen = false;
    m_thread.request_stop();
    // The dropped jobs are destroyed here, outside the lock.
    dropped.clear();
    if (!EndRunning(0, bound)) {
        // The job holds what it uses; it ends on its own once its call returns.
        m_thread.detach();
        return false;
    }
    m_thread.join();
    return true;
}

// id 0 waits for whichever job runs. The deadline is checked before each cancel. Example: a 200 ms
// bound sends cancels at about 0, 50, 100 and 150 ms and then gives up.
bool WindowWorker::EndRunning(JobId id, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(m_state->mutex);
    auto runs = [&] {
        return m_state->running != 0 && (id == 0 || m_state->running == id);
    };
    while (runs()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (m_state->runningCancel)
            m_state->runningCancel();
        m_state->changed.wait_for(lock, kCancelInterval, [&] { return !runs(); });
    }
    return true;
}

} // namespace Zentrova
