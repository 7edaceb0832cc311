#pragma once

#include "platform/NamedFifo.h"
#include "platform/Wait.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Zentrova {

// The words of one event in a channel's shared section.
struct ChannelEventWords
{
    // Bit 0 is the event; the bits above count nudges, so that a nudge changes the word.
    std::uint32_t state;
    // Set while the waiter waits on the word.
    std::uint32_t onWord;
    // Set while the waiter sleeps on the FIFO: a signal then goes through the FIFO as well.
    std::uint32_t onFifo;
    std::uint32_t reserved;
};

// An auto-reset event with one waiter: a word of the channel's shared section and the channel's
// event FIFO. The waiter first watches the word without a system call for a few microseconds (a
// peer that answers at once then neither puts it to sleep nor wakes it; spins that go unanswered
// make the next waits skip it), then waits on the word (a futex, whose wake-up leaves the wakee
// on a processor of its own, where a FIFO's draws it onto the waker's), then after a short while
// on the FIFO together with its other handles, so that a peer's end or a cancel is seen at once.
// The signaller wakes the word's waiter only when it sleeps there, and writes the FIFO only when
// the waiter sleeps there.
class ChannelEvent
{
public:
    // How long the waiter watches the word before it sleeps on it (none on a single processor).
    static constexpr std::chrono::microseconds kSpin{10};
    // The most waits that sleep at once after spins that went unanswered.
    static constexpr std::uint32_t kMostSpinsSkipped = 1024;
    // How long the waiter waits on the word before it sleeps on the FIFO.
    static constexpr std::chrono::milliseconds kWordWait{50};

    struct Wake
    {
        bool signalled = false;
        // Without the signal: the position of the ready handle (0: the FIFO hung up).
        std::size_t position = 0;
    };

    ChannelEvent(ChannelEventWords& words, Platform::NamedFifo& fifo) : m_words(words), m_fifo(fifo) {}
    ChannelEvent(const ChannelEvent&) = delete;
    ChannelEvent& operator=(const ChannelEvent&) = delete;

    // Sets the event. False when it went through the FIFO and no reader is left.
    bool Signal();
    // Waits until the event is set, and takes it, or a handle of the list is ready. The list
    // starts with the FIFO's descriptor. A failed poll throws std::system_error.
    Wake Wait(std::span<const Platform::WaitHandle> waitList);
    // Whether the event is set, without taking it.
    bool IsSet() const;
    // Takes every pending signal, in the word and in the FIFO; true when there was one. The
    // waiter's marks are cleared too: a peer that died while waiting left them.
    bool Consume();
    // Makes a waiter on the word look at its other handles.
    void Nudge();
    int Fd() const { return m_fifo.Fd(); }

private:
    bool TryTake();
    // Watches the word until the event is set, and takes it; false after the spin time, when a
    // nudge came, or when spins are being skipped.
    bool Spin();
    bool WaitOnWord(std::span<const Platform::WaitHandle> waitList);
    Wake WaitOnFifo(std::span<const Platform::WaitHandle> waitList);

    ChannelEventWords& m_words;
    Platform::NamedFifo& m_fifo;
    // The waits left to sleep at once, and how many the next unanswered spin leaves.
    std::uint32_t m_spinsSkipped = 0;
    std::uint32_t m_spinBackOff = 0;
};

} // namespace Zentrova
