#pragma once

#include "app/workspace/TableTreeSink.h"
#include "app/workspace/WindowWorker.h"

#include <chrono>
#include <memory>
#include <vector>

namespace Zentrova {

// Carries the tree operations of a job on a worker to the tree on the window's thread in
// batches, in the job's order. Inserts return ids of the job's own, which the window's side
// turns into the tree's. A batch goes once it holds kBatchOperations operations or its first one
// has waited kBatchAge, and at once for every operation but the insert of a table or column
// item; the next batch waits until the window has applied the last one. The window applies a
// batch in steps of at most kStep, so its thread takes its other events between them.
class BatchedTreeSink : public ITableTreeSink
{
public:
    static constexpr std::size_t kBatchOperations = 512;
    static constexpr std::chrono::milliseconds kBatchAge{40};
    static constexpr std::chrono::milliseconds kStep{15};

    BatchedTreeSink(ITableTreeSink& tree, const WorkerJobContext& job);
    ~BatchedTreeSink() override;
    BatchedTreeSink(const BatchedTreeSink&) = delete;
    BatchedTreeSink& operator=(const BatchedTreeSink&) = delete;

    void Reset() override;
    void SetLines(bool shown) override;
    TreeItemId Insert(TreeItemId parent, TreeInsertAt at, const TableTreeItem& item) override;
    void Expand(TreeItemId item) override;
    void DeleteChildren(TreeItemId item) override;

    // Hands over what is left and waits until the window has applied it; false when the job
    // was stopped first.
    bool Finish();

    struct Operation;
    struct Shared;

private:
    void Add(Operation operation, bool urgent);
    void Send();
    bool WaitApplied();

    const WorkerJobContext& m_job;
    std::shared_ptr<Shared> m_shared;
    std::vector<Operation> m_pending;
    std::chrono::steady_clock::time_point m_firstPending;
    TreeItemId m_nextId = kTreeRoot;
};

} // namespace Zentrova
