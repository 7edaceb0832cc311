/*
 * Queues the tree calls a worker job makes and replays them, in the same order, on the window's
 * thread through the wrapped ITableTreeSink. Each call becomes an Operation in m_pending. Add
 * decides when Send posts the whole vector as one batch. Send first waits until the previous batch
 * has been applied, so at most one batch is in flight. ApplyStep runs a batch in time slices, then
 * sets Shared::applied under the mutex and wakes the waiting worker; every posted lambda holds
 * Shared by shared_ptr.
 */
#include "app/workspace/BatchedTreeSink.h"

#include <condition_variable>
#include <mutex>

namespace Zentrova {

// One recorded call. Each kind reads only its own fields: shown for SetLines, id, at and item for
// Insert, and target for Insert, Expand and DeleteChildren.
struct BatchedTreeSink::Operation
{
    enum class Kind
    {
        Reset,
        SetLines,
        Insert,
        Expand,
        DeleteChildren,
    };
    Kind kind = Kind::Reset;
    TreeItemId target = kTreeRoot; // the job's id of an insert's parent or of the item
    TreeItemId id = kTreeRoot;     // the job's id of an inserted item
    TreeInsertAt at = TreeInsertAt::Last;
    bool shown = false;
    TableTreeItem item;
};

// State reached from both threads: applied and changed pair with the mutex for the handoff, while
// tree and treeIds are used only from Apply on the window's thread.
struct BatchedTreeSink::Shared
{
    explicit Shared(ITableTreeSink& target) noexcept : tree(target) {}

    std::mutex mutex;
    std::condition_variable_any changed;
    // Starts true so that the first Send does not block.
    bool applied = true; // guarded by the mutex
    // On the window's thread only.
    ITableTreeSink& tree;
    // Maps each job id handed out by Insert to the id the real tree returned.
    std::vector<TreeItemId> treeIds{kTreeRoot}; // by the job's id; 0 is the root

    // An id beyond the table maps to kTreeRoot instead of being read out of range.
    TreeItemId TreeId(TreeItemId id) const { return id < treeIds.size() ? treeIds[id] : kTreeRoot; }
    void Apply(Operation& operation)
    {
        using Kind = Operation::Kind;
        switch (operation.kind) {
        case Kind::Reset:
            tree.Reset();
            break;
        case Kind::SetLines:
            tree.SetLines(operation.shown);
            break;
        case Kind::Insert:
            // Job ids grow by one per insert, so this usually adds a single slot; for example, id
            // 5 with a table of size 5 resizes it to 6.
            if (treeIds.size() <= operation.id)
                treeIds.resize(operation.id + 1, kTreeRoot);
            // The parent is translated at apply time, so a parent inserted earlier in this batch
            // or in an earlier one resolves to its real tree id.
            treeIds[operation.id] = tree.Insert(TreeId(operation.target), operation.at, operation.item);
            break;
        case Kind::Expand:
            tree.Expand(TreeId(operation.target));
            break;
        case Kind::DeleteChildren:
            tree.DeleteChildren(TreeId(operation.target));
            break;
        }
    }
};

namespace {

using Shared = BatchedTreeSink::Shared;
using Operation = BatchedTreeSink::Operation;

Operation Make(Operation::Kind kind, TreeItemId target = kTreeRoot)
{
    Operation operation;
    operation.kind = kind;
    operation.target = target;
    return operation;
}

// Applies the batch from its next operation for one step on the window's thread, and posts
// itself again for the rest.
void ApplyStep(const std::shared_ptr<Shared>& shared, const std::shared_ptr<std::vector<Operation>>& batch,
               std::size_t next, const WorkerJobContext& job)
{
    // The deadline is counted from the start of this step, not from the start of the batch.
    const auto end = std::chrono::steady_clock::now() + BatchedTreeSink::kStep;
    while (next < batch->size()) {
        shared->Apply((*batch)[next++]);
        // The clock is read only after an operation, so each step applies at least one. It reposts
        // only while operations remain; the last step falls through and marks the batch applied.
        if (next < batch->size() && std::chrono::steady_clock::now() >= end) {
            // next is captured by value, so the reposted step resumes after the last operation
            // applied.
            job.PostToWindow([shared, batch, next, job] { ApplyStep(shared, batch, next, job); });
            return;
        }
    }
    // Setting the flag under the mutex keeps the worker's wait predicate from missing the change.
    std::lock_guard lock(shared->mutex);
    shared->applied = true;
    shared->changed.notify_all();
}

} // namespace

BatchedTreeSink::BatchedTreeSink(ITableTreeSink& tree, const WorkerJobContext& job)
    : m_job(job), m_shared(std::make_shared<Shared>(tree))
{}

BatchedTreeSink::~BatchedTreeSink() = default;

void BatchedTreeSink::Reset()
{
    Add(Make(Operation::Kind::Reset), true);
}

void BatchedTreeSink::SetLines(bool shown)
{
    Operation operation = Make(Operation::Kind::SetLines);
    operation.shown = shown;
    Add(std::move(operation), true);
}

TreeItemId BatchedTreeSink::Insert(TreeItemId parent, TreeInsertAt at, const TableTreeItem& item)
{
    Operation operation = Make(Operation::Kind::Insert, parent);
    // Ids are handed out on the worker when the call is made, before the tree sees the insert, so
    // the caller can use one as a parent at once. The first insert gets kTreeRoot + 1.
    operation.id = ++m_nextId;
    operation.at = at;
    operation.item = item;
    // A message shows at once.
    Add(std::move(operation), item.image == TableTreeItem::kNoImage);
    return m_nextId;
}

void BatchedTreeSink::Expand(TreeItemId item)
{
    Add(Make(Operation::Kind::Expand, item), true);
}

void BatchedTreeSink::DeleteChildren(TreeItemId item)
{
    Add(Make(Operation::Kind::DeleteChildren, item), true);
}

bool BatchedTreeSink::Finish()
{
    // Sends even a partial batch. Send itself waits for the batch before it, and WaitApplied then
    // waits for this one.
    Send();
    return WaitApplied();
}

void BatchedTreeSink::Add(Operation operation, bool urgent)
{
    // The age limit is measured from the first operation queued since the last send.
    if (m_pending.empty())
        m_firstPending = std::chrono::steady_clock::now();
    m_pending.push_back(std::move(operation));
    // The age is checked only when an operation is added, so an old, unsent batch waits for the
    // next Add or for Finish.
    if (urgent || m_pending.size() >= kBatchOperations ||
        std::chrono::steady_clock::now() - m_firstPending >= kBatchAge)
        Send();
}

void BatchedTreeSink::Send()
{
    // If the job is stopped during the wait, the operations stay in m_pending and nothing is
    // posted.
    if (m_pending.empty() || !WaitApplied())
        return;
    auto batch = std::make_shared<std::vector<Operation>>(std::move(m_pending));
    // Puts the moved-from vector into a known empty state before it is reused.
    m_pending.clear();
    m_pending.reserve(kBatchOperations);
    {
        std::lock_guard lock(m_shared->mutex);
        // Cleared before posting, so the next WaitApplied blocks until ApplyStep has run the whole
        // batch.
        m_shared->applied = false;
    }
    m_job.PostToWindow([shared = m_shared, batch, job = m_job] { ApplyStep(shared, batch, 0, job); });
}

bool BatchedTreeSink::WaitApplied()
{
    std::unique_lock lock(m_shared->mutex);
    // The stop-token overload returns the predicate's value, so false means a stop was requested
    // before the batch was applied.
    return m_shared->changed.wait(lock, m_job.StopToken(), [&] { return m_shared->applied; });
}

} // namespace Zentrova
