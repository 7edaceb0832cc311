#pragma once

#include "OdbcBridgeCommonLib/SharedMemoryBufferServer.h"
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "OdbcClientLib/DriverTextCalls.h"
#include "OdbcClientLib/OdbcEntryPoints.h"
#include "tools/bridge-server/BridgeHandleTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace Zentrova::BridgeServer {

// Answers the per-thread channel's requests by calling the driver manager. Every failure to
// read a request or to write its response is answered with a server error (type 1). After
// answering a block request whose result goes on, it fetches the next block's rows while the
// client reads, and hands them out with the next block request.
class RequestHandler
{
public:
    RequestHandler(const OdbcEntryPoints& odbc, HandleTable& handles)
        : m_odbc(odbc), m_text(odbc), m_handles(handles)
    {}

    // Answers the request that is in the channel.
    void Answer(SharedMemoryBufferServer& channel);

private:
    // Reads a request of one kind from the view and writes its response into the channel.
    using Handler = void (RequestHandler::*)(BufferView& request, SharedMemoryBufferServer& channel);
    // A response, or the bare return code that says a handle is unknown.
    template <typename Response> using OrInvalid = std::variant<Bridge::ReturnCodeResponse, Response>;
    struct EmptyRequest;
    template <typename Units> struct ExecDirectRequest;
    struct OutputParametersResponse;

    // A statement whose next rows the server fetches after answering a block request.
    struct ReadAheadTarget
    {
        std::int32_t number;
        std::shared_ptr<StatementState> state;
        std::uint64_t epoch;
    };

    // The handler of each request kind, indexed by kind; empty for unknown kinds.
    static const std::array<Handler, 42>& Handlers();
    // Reads the request Call takes, calls it and writes what it returns.
    template <auto Call> void Serve(BufferView& request, SharedMemoryBufferServer& channel);

    template <typename Units> OrInvalid<Bridge::ErrorResponse<Units>> Error(const Bridge::ErrorRequest& r);
    template <typename Units>
    OrInvalid<Bridge::VariantResponse<std::int16_t>> GetInfo(const Bridge::HandleItemLengthRequest& r);
    template <SQLSMALLINT Type> Bridge::ReturnCodeResponse Free(const Bridge::HandleRequest& r);
    Bridge::NewHandleResponse AllocEnv(const EmptyRequest&);
    template <SQLSMALLINT Type> Bridge::NewHandleResponse AllocChild(const Bridge::HandleRequest& r);
    Bridge::ReturnCodeResponse Connect(Bridge::ConnectRequest& r);
    Bridge::ReturnCodeResponse Disconnect(const Bridge::HandleRequest& r);
    Bridge::ReturnCodeResponse FreeStmt(const Bridge::HandleNumberRequest& r);
    OrInvalid<Bridge::DataSourceResponse> DataSources(const Bridge::HandleThreeFieldsRequest& r);
    Bridge::ReturnCodeResponse BindCol(const Bridge::BindColRequest& r);
    Bridge::RowCountResponse RowCount(const Bridge::HandleRequest& r);
    Bridge::ReturnCodeResponse MoreResults(const Bridge::HandleRequest& r);
    Bridge::ReturnCodeResponse Cancel(const Bridge::HandleRequest& r);
    template <typename Units, auto Call> Bridge::ReturnCodeResponse Catalog(Bridge::CatalogRequest<Units>& r);
    Bridge::ColumnCountResponse NumResultCols(const Bridge::HandleRequest& r);
    Bridge::DescribeParamResponse DescribeParam(const Bridge::HandleNumberRequest& r);
    Bridge::ReturnCodeResponse Prepare(Bridge::PrepareRequest& r);
    Bridge::ColAttributeResponse ColAttributes(const Bridge::HandleThreeFieldsRequest& r);
    template <typename Units>
    Bridge::DescribeColResponse<Units> DescribeCol(const Bridge::HandleItemLengthRequest& r);
    template <typename Units> Bridge::ErrorResponse<Units> GetDiagRec(const Bridge::DiagRecRequest& r);
    template <typename Units>
    Bridge::VariantResponse<std::int16_t> GetDiagField(const Bridge::DiagFieldRequest& r);
    Bridge::ReturnCodeResponse SetConnectOption(const Bridge::SetConnectOptionRequest& r);
    template <bool Statement> Bridge::ReturnCodeResponse SetAttribute(const Bridge::SetAttributeRequest& r);
    template <typename Units> OrInvalid<OutputParametersResponse> ExecDirect(ExecDirectRequest<Units>& r);
    Bridge::ReturnCodeResponse BindParameter(const Bridge::BindParameterRequest& r);
    Bridge::ReturnCodeResponse EndTran(const Bridge::EndTranRequest& r);
    Bridge::VariantResponse<std::int32_t> GetConnectAttr(const Bridge::GetConnectAttrRequest& r);
    Bridge::GetDataResponse GetData(const Bridge::GetDataRequest& r);
    // A row block is written straight into the channel.
    void FetchBlock(BufferView& request, SharedMemoryBufferServer& channel);
    // An execution and the answers that describe its result.
    void DescribedExecution(BufferView& request, SharedMemoryBufferServer& channel);
    // The answers of a successful execution's description, each a request and its response.
    std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>>
    Describe(std::int32_t stmt, const Bridge::DescribedExecutionRequest& what);

    void AnswerFetchBlock(std::int32_t number, SharedMemoryBufferServer& channel);
    // Fetches the statement's next rows into its read-ahead rows until they would not fit one
    // response, the result ends, or a request (of this channel, or of another thread for the
    // statement) comes.
    void ReadAhead(const ReadAheadTarget& target, SharedMemoryBufferServer& channel);
    // The statement leaves its result: rows fetched ahead are dropped. With its mutex held.
    static void LeaveResult(StatementState& state);

    const OdbcEntryPoints& m_odbc;
    DriverTextCalls m_text;
    HandleTable& m_handles;
    // The size of the channel of the request being answered.
    std::uint32_t m_channelSize = 0;
    std::optional<ReadAheadTarget> m_readAheadFor;
};

} // namespace Zentrova::BridgeServer
