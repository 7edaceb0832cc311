#include "app/frame/CBatchSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kCaught[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, for the handler.
volatile int g_writeFd = -1;

extern "C" void OnSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(g_writeFd, &number, 1);
    errno = saved;
}

void SetHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

CBatchSignals::CBatchSignals(QObject* parent) : QObject(parent)
{
    SetHandler(SIGPIPE, SIG_IGN);
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    g_writeFd = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CBatchSignals::ReadSignals);
    for (int signalNumber : kCaught)
        SetHandler(signalNumber, OnSignal);
}

CBatchSignals::~CBatchSignals()
{
    if (m_readFd < 0)
        return;
    for (int signalNumber : kCaught)
        SetHandler(signalNumber, SIG_DFL);
    m_notifier.reset();
    ::close(g_writeFd);
    g_writeFd = -1;
    ::close(m_readFd);
}

void CBatchSignals::ReadSignals()
{
    unsigned char numbers[16];
    ssize_t count;
    while ((count = ::read(m_readFd, numbers, sizeof(numbers))) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit Received(numbers[i]);
    }
}
