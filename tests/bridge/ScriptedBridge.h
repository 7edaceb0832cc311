#pragma once

#include "OdbcBridgeCommonLib/BufferView.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/bridge/FakeShmServer.h"
#include "tests/bridge/WireBytes.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Dorvex::Test {

// The fake server's script: it keeps every request payload (kind first) and answers each with
// the next scripted result payload; none scripted answers return code 0. An empty answer
// ends the serving thread without a response, as a server thread that dies.
struct Script
{
    std::mutex mutex;
    std::vector<Bytes> requests;
    std::deque<std::optional<Bytes>> answers;
    std::optional<std::string> serverError;

    void Answer(Bytes payload)
    {
        std::lock_guard lock(mutex);
        answers.emplace_back(std::move(payload));
    }
    void Die()
    {
        std::lock_guard lock(mutex);
        answers.emplace_back(std::nullopt);
    }
    std::size_t RequestCount()
    {
        std::lock_guard lock(mutex);
        return requests.size();
    }
    std::size_t AnswersLeft()
    {
        std::lock_guard lock(mutex);
        return answers.size();
    }
    Bytes LastRequest()
    {
        std::lock_guard lock(mutex);
        return requests.empty() ? Bytes{} : requests.back();
    }
};

// A shared-memory back end whose servers are in-process fakes that follow the script.
struct ScriptedBridge
{
    static constexpr std::uint32_t kChannelSize = 64 * 1024;

    explicit ScriptedBridge(Zentrova::Architecture architecture = Zentrova::Architecture::Bits32);

    Zentrova::ZnOdbcShmBackEnd& operator*() { return *backEnd; }
    Zentrova::ZnOdbcShmBackEnd* operator->() { return backEnd.get(); }

    // A statement allocated by the server under the number, for the connection.
    Zentrova::ZnOdbcHandle Statement(std::int32_t number, std::int32_t dbc = 1);

    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<FakeServers> servers = std::make_shared<FakeServers>();
    std::unique_ptr<Zentrova::ZnOdbcShmBackEnd> backEnd;
};

// The bytes a record's Write leaves.
template <typename Record> Bytes Wire(const Record& record)
{
    return Written([&](Zentrova::BufferView& view) { record.Write(view); }, 4096);
}

} // namespace Dorvex::Test
