#include "OdbcBridgeCommonLib/ChannelEvent.h"

#include "platform/Futex.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace Zentrova {
namespace {

constexpr std::uint32_t kSet = 1;
constexpr std::uint32_t kNudge = 2;

std::atomic_ref<std::uint32_t> Ref(std::uint32_t& word)
{
    return std::atomic_ref<std::uint32_t>(word);
}

// Clears a mark when it goes, whatever ends the wait.
class Mark
{
public:
    explicit Mark(std::uint32_t& word) : m_word(word) { Ref(m_word).store(1); }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;
    ~Mark() { Ref(m_word).store(0); }

private:
    std::uint32_t& m_word;
};

void Pause()
{
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

// Spinning only helps where the peer runs on another processor meanwhile.
bool SpinHelps()
{
    static const bool helps = std::thread::hardware_concurrency() > 1;
    return helps;
}

} // namespace

bool ChannelEvent::Signal()
{
    if (Ref(m_words.state).fetch_or(kSet) & kSet)
        return true;
    if (Ref(m_words.onWord).load() != 0)
        Platform::FutexWakeAll(&m_words.state);
    if (Ref(m_words.onFifo).load() != 0)
        return m_fifo.Signal();
    return true;
}

bool ChannelEvent::IsSet() const
{
    return (Ref(m_words.state).load() & kSet) != 0;
}

bool ChannelEvent::TryTake()
{
    return IsSet() && (Ref(m_words.state).fetch_and(~kSet) & kSet) != 0;
}

ChannelEvent::Wake ChannelEvent::Wait(std::span<const Platform::WaitHandle> waitList)
{
    if (TryTake() || Spin())
        return {true, 0};
    // A peer that has gone is seen on the FIFO: at once when it goes during the wait there, and
    // after the word's wait when it had gone before.
    if (WaitOnWord(waitList))
        return {true, 0};
    return WaitOnFifo(waitList);
}

bool ChannelEvent::Spin()
{
    if (!SpinHelps())
        return false;
    if (m_spinsSkipped > 0) {
        --m_spinsSkipped;
        return false;
    }
    const auto start = Ref(m_words.state).load();
    const auto deadline = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        // The clock is read every few looks: a look costs far less.
        for (int i = 0; i < 8; ++i) {
            const auto state = Ref(m_words.state).load(std::memory_order_relaxed);
            if ((state & kSet) != 0 && TryTake()) {
                m_spinBackOff = 0;
                return true;
            }
            // A nudge: the wait's handles say why.
            if (state != start)
                return false;
            Pause();
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    // The peer did not answer in time (a busy machine, a long call): the next waits sleep at
    // once, the more of them the longer spins go unanswered.
    m_spinBackOff = std::clamp<std::uint32_t>(m_spinBackOff * 2, 1, kMostSpinsSkipped);
    m_spinsSkipped = m_spinBackOff;
    return false;
}

bool ChannelEvent::WaitOnWord(std::span<const Platform::WaitHandle> waitList)
{
    const auto deadline = std::chrono::steady_clock::now() + kWordWait;
    Mark mark(m_words.onWord);
    for (;;) {
        const auto state = Ref(m_words.state).load();
        if ((state & kSet) != 0 && TryTake())
            return true;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= left.zero() || !Platform::FutexWait(&m_words.state, state, left))
            return false;
        // A nudge: the FIFO's wait tells which handle is ready.
        if (!IsSet() && Platform::AnyReady(waitList))
            return false;
    }
}

ChannelEvent::Wake ChannelEvent::WaitOnFifo(std::span<const Platform::WaitHandle> waitList)
{
    for (;;) {
        std::size_t position = 0;
        {
            Mark mark(m_words.onFifo);
            // Set after the mark: the signaller has seen the mark and writes the FIFO.
            if (TryTake())
                return {true, 0};
            position = Platform::WaitForAny(waitList);
        }
        // A signal that is there wins over a handle that is ready at the same time.
        const bool byte = m_fifo.Consume();
        if (TryTake())
            return {true, 0};
        // A byte without the word's signal is one its signal was taken without.
        if (position != 0 || !byte)
            return {false, position};
    }
}

bool ChannelEvent::Consume()
{
    const bool byte = m_fifo.Consume();
    const bool set = (Ref(m_words.state).exchange(0) & kSet) != 0;
    Ref(m_words.onWord).store(0);
    Ref(m_words.onFifo).store(0);
    return byte || set;
}

void ChannelEvent::Nudge()
{
    Ref(m_words.state).fetch_add(kNudge);
    Platform::FutexWakeAll(&m_words.state);
}

} // namespace Zentrova
