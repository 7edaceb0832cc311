/*
 * Shows the table catalogue as a tree that the loader fills through the ITableTreeSink calls, and
 * turns menus, keys and double clicks into host calls. Each item keeps its owner, table, column
 * and image index in custom roles, from which ItemData rebuilds the loader's record; an item's
 * depth gives its kind: root, table or column. A context menu or Enter first records its item and
 * target through SetUpMenu, and OnMenuCommand later acts on that record. Reset detaches every item
 * at once and deletes them in timed steps on the event loop, while Insert keeps sorted siblings in
 * order.
 */
#include "app/window/CTableView.h"

#include "app/window/CCutTextDelegate.h"
#include "app/workspace/Resource.h"
#include "app/workspace/TableTreeRules.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

using namespace Zentrova;

namespace {

// The roles start past Qt::UserRole so they cannot clash with Qt's own roles; each holds one field
// of TableTreeItem.
enum Role
{
    kOwnerRole = Qt::UserRole + 1,
    kTableRole,
    kColumnRole,
    kImageRole,
};

QString Text(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Insert hands out item pointers as TreeItemId, so this cast only reverses that; callers test
// kTreeRoot before using it.
QTreeWidgetItem* ItemOf(TreeItemId id)
{
    return reinterpret_cast<QTreeWidgetItem*>(id);
}

struct MenuItem
{
    int id;
    const char* text;
};

constexpr MenuItem kTableMenu[] = {
    {ID_TABLE_SHOW_INDEXES, "Show Indexes"},
    {ID_TABLE_SHOW_CONSTRAINTS, "Show Constraints"},
    {ID_TABLE_SHOW_GRANTS, "Show Grants"},
    {ID_TABLE_SHOW_CONSTRUCT, "Show Construct"},
    {ID_TABLE_ROW_COUNT, "Row Count"},
    {ID_TABLE_QUERY, "Query Table"},
    {ID_TABLE_DISPLAY_COLUMNS, "Display Table Columns"},
};
constexpr MenuItem kOwnerMenu[] = {
    {ID_EXPAND_TREE, "Expand Tree"},
    {ID_COLLAPSE_TREE, "Collapse Tree"},
    {ID_REFRESH_TREE, "Refresh Tree"},
    {0, nullptr},
    {ID_OWNER_SHOW_TABLES, "Show Tables"},
    {ID_OWNER_SHOW_INDEXES, "Show Indexes"},
    {ID_OWNER_SHOW_CONSTRAINTS, "Show Constraints"},
    {ID_OWNER_SHOW_GRANTS, "Show Grants"},
};

// Each action carries its command id as data, which UpdateEnabling reads to look up its rule; an
// entry with id 0 becomes a separator.
void Fill(QMenu& menu, const MenuItem* begin, const MenuItem* end, CTableView& view)
{
    for (const MenuItem* entry = begin; entry != end; ++entry) {
        if (entry->id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromLatin1(entry->text));
        action->setData(entry->id);
        // The lambda holds the view by reference, which holds because both menus are members of
        // that view.
        QObject::connect(action, &QAction::triggered, &view,
                         [&view, id = entry->id] { view.OnMenuCommand(id); });
    }
}

} // namespace

CTableView::CTableView(ITableBrowserHost& host, QWidget* parent)
    : QTreeWidget(parent), m_host(host), m_tableMenu(this), m_ownerMenu(this)
{
    setObjectName(QStringLiteral("TableView"));
    setHeaderHidden(true);
    setIconSize({16, 16});
    setFrameShape(QFrame::StyledPanel);
    // The column is as wide as its longest item: a narrow pane scrolls sideways, and an item
    // cut at the pane's edge shows its whole text as a tooltip.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new CCutTextDelegate(this));
    // The menus are filled once here; only their enabling changes, and it is refreshed before a
    // context menu pops up.
    Fill(m_tableMenu, std::begin(kTableMenu), std::end(kTableMenu), *this);
    Fill(m_ownerMenu, std::begin(kOwnerMenu), std::end(kOwnerMenu), *this);
}

CTableView::~CTableView()
{
    qDeleteAll(m_discarded);
}

void CTableView::Reset()
{
    // The recorded menu item would dangle once the items are gone, so it is cleared first.
    m_menuItem = nullptr;
    m_unsortedParents.clear();
    // The items leave the tree at once and are deleted in steps: a tree of 100,000 items
    // takes a fifth of a second to delete.
    const QList<QTreeWidgetItem*> items = invisibleRootItem()->takeChildren();
    if (items.isEmpty())
        return;
    // Only the first batch schedules a deletion pass; while one is pending, newer items join the
    // queue and that pass picks them up.
    const bool scheduled = !m_discarded.empty();
    m_discarded.insert(m_discarded.end(), items.begin(), items.end());
    if (!scheduled)
        QTimer::singleShot(0, this, &CTableView::DeleteDiscarded);
}

void CTableView::DeleteDiscarded()
{
    QElapsedTimer step;
    step.start();
    // At least one item is deleted per pass, because the elapsed time is near 0 at the first
    // check.
    while (!m_discarded.empty() && step.elapsed() < kDeleteStepMs) {
        QTreeWidgetItem* item = m_discarded.back();
        m_discarded.pop_back();
        // An item's children are queued before it is deleted, so no single delete destroys a large
        // subtree.
        const QList<QTreeWidgetItem*> children = item->takeChildren();
        m_discarded.insert(m_discarded.end(), children.begin(), children.end());
        delete item;
    }
    if (!m_discarded.empty())
        QTimer::singleShot(0, this, &CTableView::DeleteDiscarded);
}

void CTableView::SetLines(bool shown)
{
    setRootIsDecorated(shown);
}

TreeItemId CTableView::Insert(TreeItemId parent, TreeInsertAt at, const TableTreeItem& entry)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, Text(entry.text));
    // An image index outside m_images leaves the item without an icon, but the index is still
    // stored in kImageRole.
    if (entry.image >= 0 && static_cast<std::size_t>(entry.image) < m_images.size())
        item->setIcon(0, m_images[static_cast<std::size_t>(entry.image)]);
    item->setData(0, kOwnerRole, Text(entry.owner));
    item->setData(0, kTableRole, Text(entry.table));
    item->setData(0, kColumnRole, Text(entry.column));
    item->setData(0, kImageRole, entry.image);
    QTreeWidgetItem* p = parent == kTreeRoot ? invisibleRootItem() : ItemOf(parent);
    int index = p->childCount();
    // Any non-sorted insert marks the parent, so later sorted inserts into it fall back to the
    // linear scan.
    if (at != TreeInsertAt::Sorted)
        m_unsortedParents.insert(p);
    if (at == TreeInsertAt::First) {
        index = 0;
    } else if (at == TreeInsertAt::Sorted) {
        // Before the first sibling whose text is greater; among siblings that were all placed
        // so, they are in order and the first greater one is found by halving.
        const QString text = item->text(0);
        const auto greater = [&](int i) {
            return QString::compare(p->child(i)->text(0), text, Qt::CaseInsensitive) > 0;
        };
        if (m_unsortedParents.contains(p)) {
            for (int i = 0; i < p->childCount(); ++i) {
                if (greater(i)) {
                    index = i;
                    break;
                }
            }
        } else {
            // Binary search for the first greater sibling. For children "A", "C", "E" and text
            // "D": middle 1 ("C") is not greater, so low becomes 2; middle 2 ("E") is greater, so
            // index becomes 2 and the item goes before "E". Text equal to a sibling's goes after
            // it, since only greater counts.
            int low = 0;
            while (low < index) {
                const int middle = low + (index - low) / 2;
                if (greater(middle))
                    index = middle;
                else
                    low = middle + 1;
            }
        }
    }
    p->insertChild(index, item);
    return reinterpret_cast<TreeItemId>(item);
}

void CTableView::Expand(TreeItemId item)
{
    if (item != kTreeRoot)
        ItemOf(item)->setExpanded(true);
}

void CTableView::DeleteChildren(TreeItemId item)
{
    QTreeWidgetItem* p = item == kTreeRoot ? invisibleRootItem() : ItemOf(item);
    // Unlike Reset, this deletes the children at once.
    qDeleteAll(p->takeChildren());
    // Items deleted may stay in the set: an item made later at the same address is then only
    // placed by the slower scan.
    m_unsortedParents.erase(p);
}

TableTreeItem CTableView::ItemData(const QTreeWidgetItem* item)
{
    TableTreeItem data;
    data.text = item->text(0).toStdU16String();
    data.owner = item->data(0, kOwnerRole).toString().toStdU16String();
    data.table = item->data(0, kTableRole).toString().toStdU16String();
    data.column = item->data(0, kColumnRole).toString().toStdU16String();
    const QVariant image = item->data(0, kImageRole);
    // An item without an image role, such as one not made by Insert, reports kNoImage.
    data.image = image.isValid() ? image.toInt() : TableTreeItem::kNoImage;
    return data;
}

BrowserItem CTableView::BrowserItemOf(const QTreeWidgetItem* item)
{
    BrowserItem result;
    result.data = ItemData(item);
    // A top-level item is Root, its child is Table, and anything deeper is Column.
    if (!item->parent())
        result.kind = BrowserItem::Kind::Root;
    else if (!item->parent()->parent())
        result.kind = BrowserItem::Kind::Table;
    else
        result.kind = BrowserItem::Kind::Column;
    return result;
}

QMenu& CTableView::SetUpMenu(QTreeWidgetItem* item)
{
    m_menuItem = item;
    if (!item) {
        // The names stay as the previous menu left them.
        m_menuShown = &m_ownerMenu;
        return m_ownerMenu;
    }
    const TableTreeItem entry = ItemData(item);
    m_target.isTable = item->parent() != nullptr;
    m_target.image = entry.image;
    if (m_target.isTable) {
        m_target.owner = entry.owner;
        m_target.name = entry.table;
    } else {
        m_target.owner.clear();
        // A top-level item names its owner field, or its text when that field is empty.
        m_target.name = entry.owner.empty() ? entry.text : entry.owner;
    }
    m_menuShown = m_target.isTable ? &m_tableMenu : &m_ownerMenu;
    return *m_menuShown;
}

void CTableView::UpdateEnabling()
{
    const DbmsKindFlags flags = m_host.Product().flags;
    // Both menus are updated whatever menu is shown, from the flags of the connection's product.
    for (QMenu* menu : {&m_tableMenu, &m_ownerMenu}) {
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                action->setEnabled(MenuCommandEnabled(action->data().toInt(), flags));
        }
    }
}

void CTableView::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->pos());
    // Column items get no menu.
    if (item && item->parent() && item->parent()->parent())
        return;
    QMenu& menu = SetUpMenu(item);
    UpdateEnabling();
    menu.popup(event->globalPos());
}

void CTableView::keyPressEvent(QKeyEvent* event)
{
    // Shift+Tab is accepted and dropped, so it never reaches the tree's default handling.
    if (event->key() == Qt::Key_Backtab) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        QTreeWidgetItem* item = currentItem();
        if (item && item->parent() && item->parent()->parent())
            return;
        QMenu& menu = SetUpMenu(item);
        if (!item) {
            menu.popup(QCursor::pos());
            return;
        }
        const QRect rect = visualItemRect(item);
        // The menu opens 32 pixels in from the item's left edge at its bottom, mapped from
        // viewport to screen coordinates; with no current item it opens at the mouse pointer.
        menu.popup(viewport()->mapToGlobal(QPoint(rect.left() + 32, rect.bottom())));
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    // Top-level items and empty space keep the default double-click behaviour; only table and
    // column items run a query.
    if (!item || !item->parent()) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    QueryItem(item);
    event->accept();
}

void CTableView::QueryItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // No query text means nothing runs; Query Table calls ItemQueryText with true where a double
    // click passes false.
    if (auto text = ItemQueryText(BrowserItemOf(item), m_host.Product(), false))
        m_host.RunTreeQuery(*text);
}

void CTableView::OnMenuCommand(int id)
{
    // The first five commands are handled here; every other id goes through MenuCommand with the
    // recorded target.
    switch (id) {
    case ID_EXPAND_TREE:
        if (m_menuItem)
            m_menuItem->setExpanded(true);
        return;
    case ID_COLLAPSE_TREE:
        if (m_menuItem)
            m_menuItem->setExpanded(false);
        return;
    case ID_REFRESH_TREE:
        m_host.RefreshTablesOnly();
        return;
    case ID_TABLE_QUERY:
        // The selected item, which need not be the one the menu was opened for.
        if (QTreeWidgetItem* item = currentItem(); item && item->parent()) {
            if (auto text = ItemQueryText(BrowserItemOf(item), m_host.Product(), true))
                m_host.RunTreeQuery(*text);
        }
        return;
    case ID_TABLE_DISPLAY_COLUMNS:
        if (m_menuItem)
            m_host.DisplayTableColumns(reinterpret_cast<TreeItemId>(m_menuItem), m_target.owner,
                                       m_target.name);
        return;
    default:
        break;
    }
    auto command = MenuCommand(id, m_target, m_host.Product());
    if (!command)
        return;
    // The list is kept only when the run really starts.
    std::vector<int> presets = command->presets.value_or(m_presets);
    if (m_host.RunForTable(*command, m_target, presets))
        m_presets = std::move(presets);
}
