#pragma once

#include "app/workspace/IWindowThread.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

namespace Zentrova {

// What a job of a WindowWorker may use while it runs on the worker thread.
class WorkerJobContext
{
public:
    struct State;
    WorkerJobContext(std::shared_ptr<State> state, std::stop_token stop) noexcept
        : m_state(std::move(state)), m_stop(std::move(stop))
    {}

    // Set when the job is to end early: its worker stops, or the job was stopped.
    std::stop_token StopToken() const noexcept { return m_stop; }
    bool StopRequested() const noexcept { return m_stop.stop_requested(); }
    // Posts the call to the window's thread. Once the worker stops, the call is dropped,
    // whether it was still to be posted or already waiting on the window's thread.
    void PostToWindow(std::function<void()> call) const;
    // Runs the call on the window's thread and waits until it has run. False when the job
    // was stopped first; the call then does not run.
    bool CallOnWindow(std::function<void()> call) const;

private:
    std::shared_ptr<State> m_state;
    std::stop_token m_stop;
};

// The one worker of a connection window: a thread that runs the window's blocking calls (a
// statement's execution, later the table loader's queries) one job at a time, in the order
// they were submitted. Owned and driven by the window's thread.
class WindowWorker
{
public:
    using JobId = std::uint64_t;
    // The job's body, on the worker thread.
    using Job = std::function<void(const WorkerJobContext&)>;
    // Interrupts the job's blocking call (SQLCancel on its statement). Called on the window's
    // thread, and only while the job runs.
    using Cancel = std::function<void()>;

    // How long Stop and StopJob go on cancelling a job that does not end.
    static constexpr std::chrono::milliseconds kStopBound{5000};

    explicit WindowWorker(IWindowThread& window);
    // Stop().
    ~WindowWorker();
    WindowWorker(const WindowWorker&) = delete;
    WindowWorker& operator=(const WindowWorker&) = delete;

    // Posts the call to the window's thread from any thread; dropped once the worker stops,
    // like a job's PostToWindow.
    void Post(std::function<void()> call);
    // Queues a job; 0 (and nothing queued) once the worker has stopped.
    JobId Submit(Job job, Cancel cancel = {});
    // Calls the job's cancel once if it runs; a job still queued is left alone.
    void CancelJob(JobId id);
    // Takes a job that has not started off the queue: it never runs. False when it runs or
    // is done.
    bool RemoveQueued(JobId id);
    // Neither queued nor running.
    bool IsDone(JobId id) const;
    // A job runs.
    bool IsBusy() const;
    // The running job waits in CallOnWindow for the window's thread to run its call.
    bool IsWaitingForWindow() const;
    // Waits until the job is done, at most the bound; true when it is.
    bool WaitUntilDone(JobId id, std::chrono::milliseconds bound) const;
    // Ends one job: a queued job is dropped; a running one is asked to stop and cancelled
    // again and again until it returns or the bound passes. True when it is done. Once the
    // worker has stopped, only tells whether the job is done.
    bool StopJob(JobId id, std::chrono::milliseconds bound = kStopBound);
    // Stops the worker for good: queued jobs are dropped, posts to the window end, the
    // running job is asked to stop (a wait for the window's thread returns at once) and
    // cancelled until it returns, then the thread is joined. When the job has not returned
    // by the bound, the thread is left to end on its own and false is returned.
    bool Stop(std::chrono::milliseconds bound = kStopBound);

private:
    bool EndRunning(JobId id, std::chrono::milliseconds bound);
    // IsDone with the state's mutex held.
    bool IsDoneLocked(JobId id) const;

    std::shared_ptr<WorkerJobContext::State> m_state;
    std::jthread m_thread;
};

// Ties posted calls to the life of their owner: a call made by Wrap does nothing once the
// token is gone or renewed. Wrap, renew and run the calls on the window's thread; a wrapped
// call may be carried by any thread.
class LifeToken
{
public:
    template <typename Call> auto Wrap(Call call) const
    {
        return [alive = std::weak_ptr<const int>(m_alive), call = std::move(call)](auto&&... args) {
            if (!alive.expired())
                call(std::forward<decltype(args)>(args)...);
        };
    }
    // Calls wrapped before are dropped from now on.
    void Renew() { m_alive = std::make_shared<const int>(0); }

private:
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

} // namespace Zentrova
