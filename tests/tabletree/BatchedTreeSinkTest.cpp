#include "app/workspace/BatchedTreeSink.h"

#include "tests/runroad/TestRunHost.h"
#include "tests/tabletree/RecordingTreeSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

TableTreeItem Item(std::u16string text, int image = TableTreeItem::kNoImage)
{
    TableTreeItem item;
    item.text = std::move(text);
    item.image = image;
    return item;
}

// Owners, tables sorted among them and columns last: enough items for several batches, each
// applied in several steps.
void Fill(ITableTreeSink& tree)
{
    tree.Reset();
    tree.SetLines(true);
    TreeItemId lastOwner = kTreeRoot;
    for (int o = 0; o < 3; ++o) {
        const TableTreeItem owner = Item(u"owner" + std::u16string(1, static_cast<char16_t>(u'c' - o)), 13);
        lastOwner = tree.Insert(kTreeRoot, TreeInsertAt::Sorted, owner);
        for (int t = 0; t < 700; ++t) {
            const std::u16string name = u"t" + std::u16string(1, static_cast<char16_t>(u'a' + t % 26)) +
                                        std::u16string(1, static_cast<char16_t>(u'a' + t / 26));
            const TreeItemId table = tree.Insert(lastOwner, TreeInsertAt::Sorted, Item(name, 14));
            if (t % 100 == 0)
                tree.Insert(table, TreeInsertAt::Last, Item(u"c  (int(10), null)", 4));
        }
    }
    tree.Insert(kTreeRoot, TreeInsertAt::First, Item(u"a message"));
    tree.Expand(lastOwner);
}

TEST(BatchedTreeSink, SameTreeAsDirectCallsAcrossBatches)
{
    RecordingTreeSink direct;
    Fill(direct);

    TestRunHost host;
    RecordingTreeSink tree;
    WindowWorker worker(host);
    // Set on the window's thread by a posted call, which wakes the wait below.
    std::optional<bool> finished;
    worker.Submit([&](const WorkerJobContext& job) {
        BatchedTreeSink batches(tree, job);
        Fill(batches);
        const bool applied = batches.Finish();
        host.Post([&finished, applied] { finished = applied; });
    });
    ASSERT_TRUE(host.RunUntil([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished);
    EXPECT_EQ(tree.Lines(), direct.Lines());
    EXPECT_EQ(tree.inserts, direct.inserts);
    EXPECT_TRUE(tree.lines);
}

// A job stopped while the window holds its batch ends; the batch is never applied.
TEST(BatchedTreeSink, StoppedWhileTheWindowHoldsItsBatch)
{
    TestRunHost host;
    RecordingTreeSink tree;
    WindowWorker worker(host);
    std::atomic<int> finished{-1};
    const auto job = worker.Submit([&](const WorkerJobContext& context) {
        BatchedTreeSink batches(tree, context);
        batches.Reset();
        batches.Insert(kTreeRoot, TreeInsertAt::Last, Item(u"t", 14));
        finished = batches.Finish() ? 1 : 0;
    });
    // The first batch (the reset) waits on the window's thread.
    for (int i = 0; i < 10'000'000 && host.PendingCalls() == 0; ++i)
        std::this_thread::yield();
    ASSERT_EQ(host.PendingCalls(), 1u);
    ASSERT_TRUE(worker.StopJob(job));
    EXPECT_EQ(finished, 0);
    worker.Stop();
    ASSERT_TRUE(host.RunUntil([&] { return host.PendingCalls() == 0; }));
    EXPECT_EQ(tree.resets, 0);
}

} // namespace
