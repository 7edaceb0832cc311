// Requests sent straight to the bridge server: handle numbering and malformed requests.
#include "OdbcBridgeCommonLib/Process.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "OdbcClientLib/OdbcApi.h"
#include "tests/bridge_parity/BuiltServer.h"

#include <gmock/gmock.h>

#include <string>

using namespace Zentrova;
using Dorvex::Test::BuiltServerFactory;
using namespace Zentrova::Bridge;
using ::testing::HasSubstr;
using ServerException = SharedMemoryBufferClient::ServerException;

namespace {

class ServerRequests : public ::testing::Test
{
protected:
    template <typename Response, typename Record> Response Ask(Kind kind, const Record& record)
    {
        auto payload =
            channels.Send(static_cast<std::uint32_t>(kind), [&](BufferView& view) { record.Write(view); });
        BufferView view(payload.data(), payload.size());
        return Response::Read(view);
    }
    NewHandleResponse AllocEnv()
    {
        auto payload = channels.Send(static_cast<std::uint32_t>(Kind::AllocEnv), [](BufferView&) {});
        BufferView view(payload.data(), payload.size());
        return NewHandleResponse::Read(view);
    }

    ShmChannelManager channels{Architecture::Bits32, std::make_unique<BuiltServerFactory>()};
};

TEST_F(ServerRequests, HandleNumbersStartAtOneAndAreNeverGivenOutAgain)
{
    const auto first = AllocEnv();
    const auto second = AllocEnv();
    EXPECT_EQ(first.rc, SQL_SUCCESS);
    EXPECT_EQ(first.handle, 1);
    EXPECT_EQ(second.handle, 2);
    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::FreeEnv, HandleRequest{1}).rc), SQL_SUCCESS);
    EXPECT_EQ(AllocEnv().handle, 3);
    // A freed number and a number of the wrong kind are unknown handles.
    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::FreeEnv, HandleRequest{1}).rc), SQL_INVALID_HANDLE);
    EXPECT_EQ((Ask<ReturnCodeResponse>(Kind::FreeConnect, HandleRequest{2}).rc), SQL_INVALID_HANDLE);
    EXPECT_EQ((Ask<NewHandleResponse>(Kind::AllocStmt, HandleRequest{2}).rc), SQL_INVALID_HANDLE);
}

TEST_F(ServerRequests, MalformedRequestsAreAnsweredWithServerErrorsAndTheThreadGoesOn)
{
    struct Case
    {
        std::uint32_t kind;
        std::vector<std::uint8_t> record;
        const char* text;
    };
    const Case cases[] = {
        {11, {}, "Unknown request kind: 11"},
        {41, {}, "Unknown request kind: 41"},
        {static_cast<std::uint32_t>(Kind::GetData), {7, 0, 0, 0, 1, 0}, "Precondition failed"},
        {0xFFFFFFFF, {}, "Unknown request kind: 4294967295"},
        {static_cast<std::uint32_t>(Kind::AllocConnect), {}, "Precondition failed"},
        {static_cast<std::uint32_t>(Kind::ConnectW),
         {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
         "Precondition failed"},
        {static_cast<std::uint32_t>(Kind::GetInfoW), {1, 0, 0}, "Precondition failed"},
    };
    AllocEnv();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        try {
            channels.Send(c.kind,
                          [&](BufferView& view) { view.WriteBytes(c.record.data(), c.record.size()); });
            ADD_FAILURE() << "no server error";
        } catch (const ServerException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.text));
        }
    }
    // The same channel still serves well-formed requests.
    const auto connection = Ask<NewHandleResponse>(Kind::AllocConnect, HandleRequest{1});
    EXPECT_EQ(connection.rc, SQL_SUCCESS);
    // Values the driver manager would take as pointers or as lengths to copy are refused.
    VariantValue pointerLike;
    pointerLike.type = VariantValue::UInt32;
    pointerLike.integer = 0x1000;
    EXPECT_THROW((Ask<ReturnCodeResponse>(
                     Kind::SetConnectAttrW,
                     SetAttributeRequest{connection.handle, SQL_ATTR_CURRENT_CATALOG, pointerLike, SQL_NTS})),
                 ServerException);
    EXPECT_THROW((Ask<ReturnCodeResponse>(
                     Kind::SetConnectOptionW,
                     SetConnectOptionRequest{connection.handle, SQL_ATTR_TRACEFILE, pointerLike})),
                 ServerException);
    EXPECT_THROW((Ask<VariantResponse<std::int16_t>>(
                     Kind::GetInfoW, HandleItemLengthRequest{connection.handle, SQL_DBMS_NAME, -1})),
                 ServerException);
    EXPECT_EQ(AllocEnv().rc, SQL_SUCCESS);
}

} // namespace
