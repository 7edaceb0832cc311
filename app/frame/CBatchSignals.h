#pragma once

#include "app/workspace/BatchInterrupt.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <stop_token>
#include <thread>

// Batch mode's termination signals: SIGTERM, SIGINT and SIGHUP are caught and reported on the
// Qt thread as Received, so that the run can end in order; SIGPIPE is ignored, so that a
// write to a closed pipe fails as a write. The handler only writes the signal's number to a
// pipe, which a thread of its own watches: it queues Received, then interrupts the statement
// under way (Interrupt), and from then on interrupts again at growing intervals, each time
// also breaking off a blocking file open or write of the Qt thread (which then fails with
// EINTR). Only the first signal is reported; a later one interrupts again. When the program
// has not ended kEndBound after the first signal (a driver or the bridge server does not
// answer, a read or a long preparation holds the Qt thread), it ends anyway: the end-now
// function does what it can within kEndWork, then the process ends with 128 + the first
// signal's number. One object at a time; the default actions come back when it goes.
class CBatchSignals : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kEndBound{3000};
    static constexpr std::chrono::milliseconds kEndWork{1500};

    // endNow is called with the signal's exit code on a thread of its own when the bound has
    // passed; it returns the code the process ends with.
    explicit CBatchSignals(std::function<int(int exitCode)> endNow = {}, QObject* parent = nullptr);
    ~CBatchSignals() override;

    // From the start of a batch run until the object is made: a termination signal is only
    // noted, and the object reports it as soon as it watches.
    static void CatchEarly();
    // Where no object is made after all: the default actions come back, and a signal noted
    // meanwhile takes its default action now.
    static void EndEarlyCatch();

    const std::shared_ptr<Zentrova::BatchInterrupt>& Interrupt() const noexcept { return m_interrupt; }

signals:
    void Received(int signalNumber);

private:
    void Watch(std::stop_token stop);
    // Waits for the first signal, then for the bound, then ends the process.
    void AwaitBound(std::stop_token stop);
    [[noreturn]] void EndNow(int exitCode);

    int m_readFd = -1;
    pthread_t m_qtThread{};
    // Written when the watcher is to end.
    int m_stopFds[2] = {-1, -1};
    std::shared_ptr<Zentrova::BatchInterrupt> m_interrupt = std::make_shared<Zentrova::BatchInterrupt>();
    std::function<int(int)> m_endNow;
    std::mutex m_firstMutex;
    std::condition_variable_any m_firstCame;
    int m_firstSignal = 0;
    std::jthread m_watcher;
    std::jthread m_bound;
};
