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
// event FIFO. The waiter first waits on the word (a futex, whose wake-up leaves the wakee on a
// processor of its own, where a FIFO's draws it onto the waker's), then after a short while on
// the FIFO together with its other handles, so that a peer's end or a cancel is seen at once.
// The signaller writes the FIFO only when the waiter sleeps there.
class ChannelEvent
{
public:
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
    bool WaitOnWord(std::span<const Platform::WaitHandle> waitList);
    Wake WaitOnFifo(std::span<const Platform::WaitHandle> waitList);

    ChannelEventWords& m_words;
    Platform::NamedFifo& m_fifo;
};

} // namespace Zentrova
