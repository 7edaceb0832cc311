#include "app/frame/CBatchSignals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kCaught[] = {SIGTERM, SIGINT, SIGHUP};
// Sent to the Qt thread once a termination signal came, to break off a blocking open or write
// of a file (a FIFO without a reader, a pipe that is not read): its handler is installed
// without SA_RESTART. Its default action is to be ignored, so a late one does no harm.
constexpr int kWake = SIGURG;
// Once interrupted, the statement under way is cancelled again after 50 ms, then at doubling
// intervals up to a second: a driver that opens a connection per cancel is not flooded.
constexpr int kCancelAgainFirstMs = 50;
constexpr int kCancelAgainMostMs = 1000;

// The write end of the pipe, for the handler.
volatile int g_writeFd = -1;
// A signal caught before the pipe was there, and whether such signals are caught.
volatile std::sig_atomic_t g_earlySignal = 0;
bool g_catchingEarly = false;

extern "C" void OnEarlySignal(int signalNumber)
{
    g_earlySignal = signalNumber;
}

extern "C" void OnWake(int) {}

extern "C" void OnSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(g_writeFd, &number, 1);
    errno = saved;
}

void SetHandler(int signalNumber, void (*handler)(int), int flags = SA_RESTART)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

void CBatchSignals::CatchEarly()
{
    SetHandler(SIGPIPE, SIG_IGN);
    for (int signalNumber : kCaught)
        SetHandler(signalNumber, OnEarlySignal);
    g_catchingEarly = true;
}

void CBatchSignals::EndEarlyCatch()
{
    if (!g_catchingEarly)
        return;
    g_catchingEarly = false;
    for (int signalNumber : kCaught)
        SetHandler(signalNumber, SIG_DFL);
    if (const int early = g_earlySignal; early != 0) {
        g_earlySignal = 0;
        std::raise(early);
    }
}

CBatchSignals::CBatchSignals(std::function<int(int exitCode)> endNow, QObject* parent)
    : QObject(parent), m_endNow(std::move(endNow))
{
    SetHandler(SIGPIPE, SIG_IGN);
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        EndEarlyCatch();
        return;
    }
    if (::pipe2(m_stopFds, O_CLOEXEC) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        EndEarlyCatch();
        return;
    }
    m_readFd = fds[0];
    g_writeFd = fds[1];
    m_qtThread = ::pthread_self();
    SetHandler(kWake, OnWake, 0);
    m_watcher = std::jthread([this](std::stop_token stop) { Watch(std::move(stop)); });
    m_bound = std::jthread([this](std::stop_token stop) { AwaitBound(std::move(stop)); });
    for (int signalNumber : kCaught)
        SetHandler(signalNumber, OnSignal);
    g_catchingEarly = false;
    if (const int early = g_earlySignal; early != 0) {
        g_earlySignal = 0;
        OnSignal(early);
    }
}

CBatchSignals::~CBatchSignals()
{
    if (m_readFd < 0)
        return;
    for (int signalNumber : kCaught)
        SetHandler(signalNumber, SIG_DFL);
    m_bound.request_stop();
    m_bound.join();
    m_watcher.request_stop();
    const unsigned char stop = 0;
    [[maybe_unused]] const auto written = ::write(m_stopFds[1], &stop, 1);
    m_watcher.join();
    SetHandler(kWake, SIG_IGN);
    ::close(m_stopFds[0]);
    ::close(m_stopFds[1]);
    ::close(g_writeFd);
    g_writeFd = -1;
    ::close(m_readFd);
}

void CBatchSignals::Watch(std::stop_token stop)
{
    bool interrupted = false;
    int cancelAgainMs = kCancelAgainFirstMs;
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{m_readFd, POLLIN, 0}, {m_stopFds[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, interrupted ? cancelAgainMs : -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready == 0) {
            // A cancel that reaches the driver before it starts the statement is lost: the
            // statement still under way is cancelled again until it ends.
            m_interrupt->Interrupt();
            ::pthread_kill(m_qtThread, kWake);
            cancelAgainMs = std::min(2 * cancelAgainMs, kCancelAgainMostMs);
            continue;
        }
        unsigned char numbers[16];
        ssize_t count;
        while ((count = ::read(m_readFd, numbers, sizeof(numbers))) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                // Queued before the interrupt, so that the Qt thread sees the stop request
                // before the result of the statement it stops.
                const int signalNumber = numbers[i];
                if (!interrupted) {
                    {
                        std::lock_guard lock(m_firstMutex);
                        m_firstSignal = signalNumber;
                    }
                    m_firstCame.notify_all();
                    QMetaObject::invokeMethod(
                        this, [this, signalNumber] { emit Received(signalNumber); }, Qt::QueuedConnection);
                }
                m_interrupt->Interrupt();
                interrupted = true;
            }
        }
        // After the stop request is queued: the Qt thread may wait to open or write a file.
        if (interrupted)
            ::pthread_kill(m_qtThread, kWake);
    }
}

void CBatchSignals::AwaitBound(std::stop_token stop)
{
    std::unique_lock lock(m_firstMutex);
    if (!m_firstCame.wait(lock, stop, [this] { return m_firstSignal != 0; }))
        return;
    const int exitCode = 128 + m_firstSignal;
    lock.unlock();
    // The cancel may itself wait on a server that does not answer: the bound runs here. The run
    // may ask for the end sooner, once it has written it.
    m_interrupt->AwaitEndAsked(stop, kEndBound);
    if (stop.stop_requested())
        return;
    EndNow(exitCode);
}

void CBatchSignals::EndNow(int exitCode)
{
    if (m_endNow) {
        // A write that blocks (a pipe nobody reads) does not keep the process.
        auto done = std::make_shared<std::promise<int>>();
        auto finished = done->get_future();
        std::thread([endNow = m_endNow, exitCode, done] { done->set_value(endNow(exitCode)); }).detach();
        if (finished.wait_for(kEndWork) == std::future_status::ready)
            std::_Exit(finished.get());
    }
    std::_Exit(exitCode);
}
