#pragma once

#include "app/workspace/DbmsKindFlags.h"
#include "app/workspace/TableBrowserQueries.h"
#include "app/workspace/TableTreeSink.h"

#include <QIcon>
#include <QMenu>
#include <QTreeWidget>

#include <unordered_set>
#include <vector>

// What the table tree asks of its connection window.
class ITableBrowserHost
{
public:
    virtual ~ITableBrowserHost() = default;
    // Runs a double click's or Query Table's statement through the run road.
    virtual void RunTreeQuery(const std::u16string& text) = 0;
    // Runs a menu command's text (a construct run for Show Construct) with the presets; false
    // when it was refused because a run is under way.
    virtual bool RunForTable(const Zentrova::BrowserCommand& command, const Zentrova::MenuTarget& target,
                             const std::vector<int>& presets) = 0;
    virtual void RefreshTablesOnly() = 0;
    // Display Table Columns: the table's columns replace the item's children.
    virtual void DisplayTableColumns(Zentrova::TreeItemId item, const std::u16string& owner,
                                     const std::u16string& table) = 0;
    // The product and quote character of the window's connection.
    virtual Zentrova::BrowserProduct Product() const = 0;
};

// The table tree of the "Table Browser" pane: the tree the loader fills (it is the loader's
// sink), its two context menus with their per-product enabling, the double-click queries and
// the keys Enter (the menu of the selected item) and Shift+Tab (swallowed).
class CTableView : public QTreeWidget, public Zentrova::ITableTreeSink
{
    Q_OBJECT

public:
    CTableView(ITableBrowserHost& host, QWidget* parent = nullptr);
    ~CTableView() override;

    void SetImages(std::vector<QIcon> images) { m_images = std::move(images); }

    // ITableTreeSink.
    void Reset() override;
    void SetLines(bool shown) override;
    Zentrova::TreeItemId Insert(Zentrova::TreeItemId parent, Zentrova::TreeInsertAt at,
                                const Zentrova::TableTreeItem& item) override;
    void Expand(Zentrova::TreeItemId item) override;
    void DeleteChildren(Zentrova::TreeItemId item) override;

    // The catalogue data an item carries.
    static Zentrova::TableTreeItem ItemData(const QTreeWidgetItem* item);
    static Zentrova::BrowserItem BrowserItemOf(const QTreeWidgetItem* item);

    QMenu& TableMenu() noexcept { return m_tableMenu; }
    QMenu& OwnerMenu() noexcept { return m_ownerMenu; }
    // The menu the last setup chose; the tests close it.
    QMenu* MenuShown() const noexcept { return m_menuShown; }

    // A command of either menu on the recorded item.
    void OnMenuCommand(int id);
    // The double click's query of an item (none for a root item), run through the window.
    void QueryItem(QTreeWidgetItem* item);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Deletes items a reset took out of the tree for at most kDeleteStepMs, then yields.
    void DeleteDiscarded();
    QMenu& SetUpMenu(QTreeWidgetItem* item);
    void UpdateEnabling();

    ITableBrowserHost& m_host;
    std::vector<QIcon> m_images;
    QMenu m_tableMenu;
    QMenu m_ownerMenu;
    QMenu* m_menuShown = nullptr;
    Zentrova::MenuTarget m_target;
    QTreeWidgetItem* m_menuItem = nullptr;
    std::vector<int> m_presets;
    // Items with a child not placed by sorting: their children may be out of order.
    std::unordered_set<const QTreeWidgetItem*> m_unsortedParents;
    static constexpr qint64 kDeleteStepMs = 10;
    // Items out of the tree, still to be deleted.
    std::vector<QTreeWidgetItem*> m_discarded;
};
