// Texts that the output list and the table tree cut: columns that fit the rows once they show,
// a double click on a divider, a horizontal scroll bar, and tooltips with the whole text.
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CMainFrame.h"
#include "app/window/COutputPane.h"
#include "app/window/COutputView.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/window/CTablePane.h"
#include "app/window/CTableView.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "tests/gui/KivFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

using namespace Dorvex::Test;

namespace {

class CutText : public KivFixture
{
protected:
    CSplitFrame& Open()
    {
        Start({"-o", kDsn, "-i", "64", "-a"});
        CSplitFrame* window = FirstWindow();
        EXPECT_NE(window, nullptr);
        m_app->MainFrame().resize(1000, 700);
        m_app->MainFrame().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_app->MainFrame()));
        return *window;
    }

    // The tooltip the view shows over the index; empty when it shows none.
    static QString ToolTipAt(QAbstractItemView& view, const QModelIndex& index)
    {
        QToolTip::hideText();
        EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = view.visualRect(index).intersected(view.viewport()->rect()).center();
        QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // The width the column needs for its widest row in view.
    static int TextWidth(QAbstractItemView& view, const QModelIndex& index)
    {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.font = view.font();
        return view.itemDelegateForIndex(index)->sizeHint(option, index).width();
    }
};

} // namespace

TEST_F(CutText, AMessageCellIsAsWideAsItsTextAndCarriesATooltipWhenCut)
{
    CSplitFrame& window = Open();
    COutputView& view = *window.OutputPane().View();
    const struct
    {
        const char16_t* script;
        bool block;
        const char* message;
    } cases[] = {
        {u"select * from no_such_table;", false, "no such table: no_such_table"},
        {u"select 1", true, "Block completed okay"},
    };
    for (const auto& c : cases) {
        window.Editor().SetWholeText(c.script);
        if (c.block)
            window.OnExecuteBlock();
        else
            window.OnSqlRun();
        ASSERT_TRUE(WaitUntil([&] { return !window.Run().IsRunning() && view.model()->rowCount() > 0; }));
        const QModelIndex cell = view.model()->index(0, 0);
        const QString text = cell.data().toString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.message))) << text.toStdString();
        EXPECT_GE(view.columnWidth(0), TextWidth(view, cell)) << c.message;
        EXPECT_GE(view.columnWidth(0), view.horizontalHeader()->sectionSizeHint(0)) << "the heading fits too";
        EXPECT_EQ(ToolTipAt(view, cell), QString()) << "a whole text needs no tooltip";

        // Cut by hand: the tooltip carries the whole text; a double click on the divider fits it again.
        view.setColumnWidth(0, 40);
        EXPECT_EQ(ToolTipAt(view, cell), text);
        QHeaderView& header = *view.horizontalHeader();
        const QPoint divider(header.sectionViewportPosition(0) + header.sectionSize(0) - 1,
                             header.height() / 2);
        QTest::mouseDClick(header.viewport(), Qt::LeftButton, {}, divider);
        EXPECT_GE(view.columnWidth(0), TextWidth(view, cell));
    }
}

// A message of two lines (a failed connect's, its "Return Code" after a line break) shows on
// its one-line row whole, its column fits it, and a tooltip gives it whole where it is cut.
TEST_F(CutText, AMessageOfTwoLinesFitsItsColumnAndCarriesATooltipWhenCut)
{
    Start({"-o", "GuiNoSuchDsn", "-i", "64", "-a"});
    CSplitFrame* window = FirstWindow();
    ASSERT_NE(window, nullptr);
    m_app->MainFrame().resize(1000, 700);
    m_app->MainFrame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_app->MainFrame()));
    COutputView& view = *window->OutputPane().View();
    ASSERT_TRUE(WaitUntil([&] { return view.isVisible() && view.model()->rowCount() == 2; }));
    const QModelIndex cell = view.model()->index(1, 0);
    const QString text = cell.data().toString();
    ASSERT_TRUE(text.contains(QStringLiteral("\nReturn Code -1"))) << text.toStdString();
    const int oneLine = view.fontMetrics().horizontalAdvance(QString(text).replace(u'\n', u' '));
    EXPECT_GE(TextWidth(view, cell), oneLine) << "the text needs the width of its one line";
    EXPECT_GE(view.columnWidth(0), TextWidth(view, cell));
    EXPECT_EQ(ToolTipAt(view, cell), QString()) << "a whole text needs no tooltip";

    view.setColumnWidth(0, oneLine / 2);
    EXPECT_EQ(ToolTipAt(view, cell), text);
    QHeaderView& header = *view.horizontalHeader();
    const QPoint divider(header.sectionViewportPosition(0) + header.sectionSize(0) - 1, header.height() / 2);
    QTest::mouseDClick(header.viewport(), Qt::LeftButton, {}, divider);
    EXPECT_GE(view.columnWidth(0), TextWidth(view, cell));
    EXPECT_EQ(ToolTipAt(view, cell), QString());
}

TEST_F(CutText, TheTableTreeScrollsSidewaysAndShowsACutItemAsATooltip)
{
    CSplitFrame& window = Open();
    CTableView& tree = *window.TablePane().Tree();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
    m_app->MainFrame().Bars().Action(ID_REFRESH_TABLES_AND_COLUMNS)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables() && tree.topLevelItemCount() > 0; }));
    const auto found = tree.findItems(QStringLiteral("people"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    QTreeWidgetItem* column = found.front()->child(1);
    ASSERT_NE(column, nullptr);
    tree.scrollToItem(column);
    const QModelIndex index = tree.indexFromItem(column);
    const QString text = column->text(0);

    tree.resize(TextWidth(tree, index) * 3, tree.height());
    ASSERT_TRUE(WaitUntil([&] { return tree.visualRect(index).right() < tree.viewport()->width(); }));
    EXPECT_EQ(ToolTipAt(tree, index), QString());

    // Narrower than the item: a scroll bar instead of a cut, and the tooltip over the cut item.
    tree.resize(tree.visualRect(index).left() + TextWidth(tree, index) / 2, tree.height());
    ASSERT_TRUE(WaitUntil([&] { return tree.horizontalScrollBar()->maximum() > 0; }));
    EXPECT_GE(tree.columnWidth(0), tree.visualRect(index).left() + TextWidth(tree, index) - 1);
    EXPECT_EQ(ToolTipAt(tree, index), text);
    EXPECT_GE(tree.horizontalScrollBar()->maximum() + tree.viewport()->width(), tree.columnWidth(0))
        << "the scroll bar reaches the item's end";
}
