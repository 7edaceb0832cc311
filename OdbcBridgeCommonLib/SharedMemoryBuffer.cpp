/*
 * Builds one bridge channel from a base name: a request FIFO, a response FIFO and a shared
 * mapping. In the mapping, the frame bytes are followed, at the next aligned offset, by the two
 * events' words, and each ChannelEvent pairs its words with its FIFO. Room is reserved at the
 * start and for the words when the buffer is built, and more through Extend as writes reach it.
 * The static members remove names by base name, by prefix, or once their creator has ended.
 */
#include "OdbcBridgeCommonLib/SharedMemoryBuffer.h"

#include "CommonNonMfcLib/StringUtil.h"

#include "platform/ProcessStart.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Zentrova {
namespace {

using Platform::NamedFifo;
using Platform::SharedMemory;

constexpr char kShmFull[] = "/dev/shm is full";

// An ENOSPC failure gets " (/dev/shm is full)" appended after the code.
[[noreturn]] void Fail(const char* text, const std::system_error& error)
{
    const int code = error.code().value();
    throw std::runtime_error(text + std::to_string(code) +
                             (code == ENOSPC ? std::string(" (") + kShmFull + ")" : ""));
}

NamedFifo MakeEvent(const std::string& name, bool open, NamedFifo::End peerEnd, const char* text)
{
    try {
        // The creator makes both ends; an opener takes the end it is given, which is the read end
        // for requests and both ends for responses.
        return open ? NamedFifo::Open(name, peerEnd) : NamedFifo::Create(name, NamedFifo::End::Both);
    } catch (const std::system_error& e) {
        Fail(text, e);
    }
}

// The events' words lie behind the frames.
struct EventWords
{
    ChannelEventWords request;
    ChannelEventWords response;
};

std::uint64_t WordsOffset(std::uint32_t size)
{
    // Rounds size up to the words' alignment: with an alignment of 4, size 10 gives 12.
    return (std::uint64_t{size} + alignof(EventWords) - 1) / alignof(EventWords) * alignof(EventWords);
}

EventWords& WordsOf(const SharedMemory& mapping, std::uint32_t size)
{
    return *reinterpret_cast<EventWords*>(mapping.Data() + WordsOffset(size));
}

std::uint64_t ReservedAtStart(std::uint32_t size)
{
    return std::min<std::uint64_t>(size, kChannelReservedAtStart);
}

SharedMemory MakeMapping(const std::string& name, std::uint32_t size, bool open)
{
    const auto whole = WordsOffset(size) + sizeof(EventWords);
    std::optional<SharedMemory> mapping;
    try {
        // Create and Open both take the whole length, frames plus words. Reserve errors and Map
        // errors get different messages.
        mapping.emplace(open ? SharedMemory::Open(name, whole) : SharedMemory::Create(name, whole));
        // The events' words and the start of the frames are touched at once.
        mapping->Reserve(0, ReservedAtStart(size));
        mapping->Reserve(WordsOffset(size), sizeof(EventWords));
    } catch (const std::system_error& e) {
        Fail("Unable to create/open file mapping object for thread: ", e);
    }
    try {
        mapping->Map();
    } catch (const std::system_error& e) {
        Fail("Unable to map view of file mapping object for thread: ", e);
    }
    return std::move(*mapping);
}

// The id of the process that made a name of one of the forms prefix + process id + "_" + more.
std::optional<pid_t> CreatorOf(std::string_view name, const std::vector<std::string>& prefixes)
{
    for (const auto& prefix : prefixes) {
        // An empty prefix is skipped, since it would match every name. The first matching prefix
        // decides, and a bad number after it yields no id without the other prefixes being tried.
        if (prefix.empty() || !name.starts_with(prefix))
            continue;
        const auto digits = name.substr(prefix.size());
        std::uint32_t pid = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // The digits must be followed by '_', must not start with '0', and must fit pid_t. With
        // prefix P, P1234_x gives 1234, while P0123_x, P1234 and P_x give none.
        if (error != std::errc() || end == digits.data() || end == digits.data() + digits.size() ||
            *end != '_' || digits.front() == '0' ||
            pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max()))
            return std::nullopt;
        return static_cast<pid_t>(pid);
    }
    return std::nullopt;
}

} // namespace

std::string KernelObjectName(const std::u16string& baseName, const char* suffix)
{
    return WideToUtf8(baseName) + suffix;
}

// The events are bound to words inside the mapping and to the FIFOs made before them in this list.
// m_reserved starts at what MakeMapping reserved.
SharedMemoryBuffer::SharedMemoryBuffer(const std::u16string& baseName, std::uint32_t size, bool open)
    : m_size(size), m_reserved(ReservedAtStart(size)),
      m_requestEvent(MakeEvent(KernelObjectName(baseName, kRequestEventSuffix), open, NamedFifo::End::Read,
                               "Unable to create/open thread management request event: ")),
      m_responseEvent(MakeEvent(KernelObjectName(baseName, kResponseEventSuffix), open, NamedFifo::End::Both,
                                "Unable to create/open thread management response event: ")),
      m_mapping(MakeMapping("/" + KernelObjectName(baseName, kMappingSuffix), size, open)),
      m_request(WordsOf(m_mapping, size).request, m_requestEvent),
      m_response(WordsOf(m_mapping, size).response, m_responseEvent)
{}

std::uint64_t SharedMemoryBuffer::Extend(std::uint64_t end)
{
    if (end <= m_reserved)
        return m_reserved;
    // Doubling, so that a long frame takes few steps; no more than the frame where that fails.
    for (const auto target : {std::min<std::uint64_t>(m_size, std::max(end, 2 * m_reserved)), end}) {
        try {
            m_mapping.Reserve(m_reserved, target - m_reserved);
            m_reserved = target;
            return m_reserved;
        } catch (const std::system_error& e) {
            if (e.code().value() != ENOSPC)
                throw std::runtime_error("Unable to reserve the bridge channel's room: " +
                                         std::to_string(e.code().value()));
        }
    }
    throw SharedMemoryFullException(std::string(kShmFull) + ": the bridge channel has no room for " +
                                    std::to_string(end - m_reserved) + " bytes more");
}

// Unlinks through the objects this buffer holds, whereas RemoveNames works from a base name alone.
void SharedMemoryBuffer::UnlinkNames()
{
    m_requestEvent.Unlink();
    m_responseEvent.Unlink();
    m_mapping.Unlink();
}

void SharedMemoryBuffer::RemoveNames(const std::u16string& baseName)
{
    NamedFifo::Remove(KernelObjectName(baseName, kRequestEventSuffix));
    NamedFifo::Remove(KernelObjectName(baseName, kResponseEventSuffix));
    SharedMemory::Remove("/" + KernelObjectName(baseName, kMappingSuffix));
}

void SharedMemoryBuffer::RemoveNamesStartingWith(const std::u16string& prefix)
{
    const auto narrow = WideToUtf8(prefix);
    // An empty prefix would match every entry of the directory, so nothing is removed.
    if (narrow.empty())
        return;
    std::error_code error;
    const auto directory = NamedFifo::PathOf(narrow).parent_path();
    // An error opening or stepping through the directory ends the scan silently, and a failed
    // removal is ignored.
    for (auto it = std::filesystem::directory_iterator(directory, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (it->path().filename().string().starts_with(narrow)) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

void SharedMemoryBuffer::RemoveNamesOfEndedProcesses(std::initializer_list<std::u16string_view> prefixes)
{
    std::vector<std::string> narrowPrefixes;
    for (const auto prefix : prefixes)
        narrowPrefixes.push_back(WideToUtf8(std::u16string(prefix)));
    const auto user = ::geteuid();
    std::error_code error;
    const auto directory = NamedFifo::PathOf("").parent_path();
    for (auto it = std::filesystem::directory_iterator(directory, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const auto name = it->path().filename().string();
        const auto pid = CreatorOf(name, narrowPrefixes);
        struct stat status = {};
        // An entry is considered only when it has a parsable creator id and is owned by the
        // effective user. lstat, which does not follow links, must also show a regular file or a
        // FIFO.
        if (!pid || ::lstat(it->path().c_str(), &status) != 0 || status.st_uid != user ||
            !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode)))
            continue;
        // The modification time becomes a system_clock time point. The entry is unlinked only when
        // Platform::MayBeProcessOf returns false for that id and time.
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(status.st_mtim.tv_sec) +
                std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
        if (!Platform::MayBeProcessOf(*pid, changed))
            ::unlink(it->path().c_str());
    }
}

} // namespace Zentrova
