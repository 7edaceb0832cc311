/*
 * Presents a modal dialog that edits its own copy of a command-bar customization and emits Changed
 * after every accepted edit. The Commands page lists categories and their items beside a tree that
 * mirrors the chosen toolbar. Items reach the tree by drag and drop, or by Add and double-click. A
 * dragged item travels as the text "kind id" under a private MIME type. Each edit goes through
 * m_customization's Add or Remove, and then ShowToolbar rebuilds the tree from the customization,
 * so tree positions always equal item indices. The Options page's check boxes rewrite the options
 * as a whole.
 */
#include "app/frame/CKivCustomizeDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

using Zentrova::CommandBarItem;

// The drop list accepts only this format, so only items dragged from the commands list can be
// dropped.
const QString kItemMime = QStringLiteral("application/x-kiv-command-bar-item");

QString ItemText(const CommandBarItem& item)
{
    return QString::fromStdString(Zentrova::CommandBarItemText(item));
}

// A kind of 2 and an id of 100 encode as "2 100". A new menu's commands are not carried, so Decode
// gives an empty list.
QByteArray Encode(const CommandBarItem& item)
{
    return QByteArray::number(static_cast<int>(item.kind)) + ' ' + QByteArray::number(item.id);
}

std::optional<CommandBarItem> Decode(const QByteArray& data)
{
    // Accepts exactly two integers with a kind from 0 up to NewMenu's value. "2" alone, "2 x" or
    // "9 100" with 9 above that value all give nullopt.
    const QList<QByteArray> parts = data.split(' ');
    bool kindOk = false;
    bool idOk = false;
    const int kind = parts.value(0).toInt(&kindOk);
    const int id = parts.value(1).toInt(&idOk);
    if (parts.size() != 2 || !kindOk || !idOk || kind < 0 ||
        kind > static_cast<int>(CommandBarItem::Kind::NewMenu))
        return std::nullopt;
    return CommandBarItem{static_cast<CommandBarItem::Kind>(kind), id, {}};
}

// The commands of a category; an item dragged from it carries what it offers.
class CCommandList : public QListWidget
{
public:
    // The callback maps a list row to the item it offers, or nullopt when the row is not in the
    // current category.
    explicit CCommandList(std::function<std::optional<CommandBarItem>(int row)> itemAt)
        : m_itemAt(std::move(itemAt))
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    QStringList mimeTypes() const override { return {kItemMime}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        // Only the first dragged entry counts; with none, or a row with no item, there is no MIME
        // data.
        const auto item = items.isEmpty() ? std::nullopt : m_itemAt(row(items.front()));
        if (!item)
            return nullptr;
        auto* mime = new QMimeData;
        mime->setData(kItemMime, Encode(*item));
        return mime;
    }

private:
    std::function<std::optional<CommandBarItem>(int row)> m_itemAt;
};

// A toolbar's items; takes items dropped from the commands list.
class CToolbarItemList : public QTreeWidget
{
public:
    using Drop = std::function<void(const CommandBarItem&, QTreeWidgetItem* target)>;

    explicit CToolbarItemList(Drop drop) : m_drop(std::move(drop))
    {
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    // Drags in any other format are not accepted, so the view shows no drop there.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(kItemMime))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasFormat(kItemMime))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        // The target is the tree item under the cursor, or null on empty space, which appends.
        const auto item = Decode(event->mimeData()->data(kItemMime));
        if (!item)
            return;
        m_drop(*item, itemAt(event->position().toPoint()));
        event->acceptProposedAction();
    }

private:
    Drop m_drop;
};

} // namespace

// Edits take effect through Changed while the dialog is open; it keeps no copy to undo them.
CKivCustomizeDlg::CKivCustomizeDlg(Zentrova::CommandBarCustomization customization, QWidget* parent)
    : QDialog(parent), m_customization(std::move(customization)),
      m_categories(Zentrova::CustomizeCategories())
{
    setObjectName(QStringLiteral("Customize"));
    setWindowTitle(QStringLiteral("Customize"));
    setModal(true);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(CreateCommandsPage(), QStringLiteral("&Commands"));
    tabs->addTab(CreateOptionsPage(), QStringLiteral("&Options"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role; routing it to accept makes closing end the dialog as
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    // The row change reaches ShowCategory through the connection made in CreateCommandsPage, so
    // the first category's commands are listed.
    m_categoryList->setCurrentRow(0);
    ShowToolbar();
    resize(640, 420);
}

QWidget* CKivCustomizeDlg::CreateCommandsPage()
{
    auto* page = new QWidget;
    m_categoryList = new QListWidget;
    m_categoryList->setObjectName(QStringLiteral("Categories"));
    for (const auto& category : m_categories)
        m_categoryList->addItem(QString::fromStdString(category.name));
    m_commandList = new CCommandList([this](int row) -> std::optional<CommandBarItem> {
        const auto& items = m_categories.at(static_cast<std::size_t>(m_categoryList->currentRow())).items;
        // A row outside the current category's items offers nothing.
        return row >= 0 && static_cast<std::size_t>(row) < items.size() ? std::optional(items[row])
                                                                        : std::nullopt;
    });
    m_commandList->setObjectName(QStringLiteral("Commands"));
    m_toolbarChoice = new QComboBox;
    m_toolbarChoice->setObjectName(QStringLiteral("Toolbar"));
    // The combo box lists the toolbars in customization order, so its index is the index
    // CurrentBar uses.
    for (const auto& bar : m_customization.toolbars)
        m_toolbarChoice->addItem(QString::fromStdString(bar.name));
    // A drop on a menu's command passes both the menu's index and the command's index. A drop on a
    // top-level item passes only its index. A drop on empty space passes neither, so the item goes
    // at the end.
    m_toolbarItems = new CToolbarItemList([this](const CommandBarItem& item, QTreeWidgetItem* target) {
        std::optional<int> top;
        std::optional<int> child;
        if (target && target->parent()) {
            top = m_toolbarItems->indexOfTopLevelItem(target->parent());
            child = target->parent()->indexOfChild(target);
        } else if (target) {
            top = m_toolbarItems->indexOfTopLevelItem(target);
        }
        AddAt(item, top, child);
    });
    m_toolbarItems->setObjectName(QStringLiteral("ToolbarItems"));
    m_toolbarItems->setHeaderHidden(true);

    auto* add = new QPushButton(QStringLiteral("&Add >>"));
    add->setObjectName(QStringLiteral("Add"));
    auto* remove = new QPushButton(QStringLiteral("<< &Remove"));
    remove->setObjectName(QStringLiteral("Remove"));
    auto* reset = new QPushButton(QStringLiteral("R&eset"));
    reset->setObjectName(QStringLiteral("Reset"));
    reset->setToolTip(QStringLiteral("Return to the built-in toolbars"));
    connect(m_categoryList, &QListWidget::currentRowChanged, this, &CKivCustomizeDlg::ShowCategory);
    connect(m_toolbarChoice, &QComboBox::currentIndexChanged, this, &CKivCustomizeDlg::ShowToolbar);
    connect(add, &QPushButton::clicked, this, &CKivCustomizeDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CKivCustomizeDlg::OnRemove);
    connect(reset, &QPushButton::clicked, this, &CKivCustomizeDlg::OnReset);
    // A double-click adds in the same way as the Add button.
    connect(m_commandList, &QListWidget::itemDoubleClicked, this, &CKivCustomizeDlg::OnAdd);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(reset);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Categories:")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Commands:")), 0, 1);
    auto* toolbarRow = new QHBoxLayout;
    toolbarRow->addWidget(new QLabel(QStringLiteral("Toolbar:")));
    toolbarRow->addWidget(m_toolbarChoice, 1);
    grid->addLayout(toolbarRow, 0, 3);
    grid->addWidget(m_categoryList, 1, 0);
    grid->addWidget(m_commandList, 1, 1);
    grid->addLayout(buttons, 1, 2);
    grid->addWidget(m_toolbarItems, 1, 3);
    grid->addWidget(
        new QLabel(QStringLiteral("Drag a command onto the toolbar's list, or choose it and click Add.")), 2,
        0, 1, 4);
    return page;
}

QWidget* CKivCustomizeDlg::CreateOptionsPage()
{
    auto* page = new QWidget;
    m_largeIcons = new QCheckBox(QStringLiteral("&Large icons"));
    m_largeIcons->setObjectName(QStringLiteral("LargeIcons"));
    m_screenTips = new QCheckBox(QStringLiteral("Show Screen&Tips on toolbars"));
    m_screenTips->setObjectName(QStringLiteral("ScreenTips"));
    m_shortcutsInTips = new QCheckBox(QStringLiteral("Show shortcut &keys in ScreenTips"));
    m_shortcutsInTips->setObjectName(QStringLiteral("ShortcutsInTips"));
    const Zentrova::CommandBarOptions& options = m_customization.options;
    m_largeIcons->setChecked(options.largeIcons);
    m_screenTips->setChecked(options.screenTips);
    m_shortcutsInTips->setChecked(options.shortcutsInTips);
    // Shortcut keys only appear inside screen tips, so the box is usable only while tips are on.
    m_shortcutsInTips->setEnabled(options.screenTips);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Other")));
    for (QCheckBox* box : {m_largeIcons, m_screenTips, m_shortcutsInTips}) {
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &CKivCustomizeDlg::OnOptions);
    }
    layout->addStretch();
    return page;
}

void CKivCustomizeDlg::ShowCategory(int row)
{
    // Clears first, so a row of -1, which a cleared category list reports, leaves the commands
    // list empty.
    m_commandList->clear();
    if (row < 0 || static_cast<std::size_t>(row) >= m_categories.size())
        return;
    for (const CommandBarItem& item : m_categories[static_cast<std::size_t>(row)].items)
        m_commandList->addItem(ItemText(item));
    // Selects the first command, so Add works without a click.
    m_commandList->setCurrentRow(0);
}

std::size_t CKivCustomizeDlg::CurrentBar() const
{
    // With no toolbar chosen the combo box reports -1, which is read as the first toolbar.
    return static_cast<std::size_t>(std::max(0, m_toolbarChoice->currentIndex()));
}

void CKivCustomizeDlg::ShowToolbar()
{
    m_toolbarItems->clear();
    if (CurrentBar() >= m_customization.toolbars.size())
        return;
    // Builds one top-level entry per toolbar item and one child per command of a new menu,
    // expanded, so indices match the customization.
    for (const CommandBarItem& item : m_customization.toolbars[CurrentBar()].items) {
        auto* top = new QTreeWidgetItem(m_toolbarItems, {ItemText(item)});
        for (int id : item.commands)
            new QTreeWidgetItem(top, {ItemText(CommandBarItem::Command(id))});
        top->setExpanded(true);
    }
}

void CKivCustomizeDlg::SelectInToolbar(int top, std::optional<int> child)
{
    QTreeWidgetItem* item = m_toolbarItems->topLevelItem(top);
    if (item && child)
        item = item->child(*child);
    // A position with no tree entry leaves the selection unchanged.
    if (item)
        m_toolbarItems->setCurrentItem(item);
}

void CKivCustomizeDlg::AddAt(const CommandBarItem& item, std::optional<int> top, std::optional<int> child)
{
    const std::size_t bar = CurrentBar();
    if (bar >= m_customization.toolbars.size())
        return;
    const auto& items = m_customization.toolbars[bar].items;
    // A command dropped on a new menu, or on one of its commands, goes into that menu. Anything
    // else goes among the toolbar's items, so a separator dropped on a menu lands after it.
    const bool intoMenu = top && static_cast<std::size_t>(*top) < items.size() &&
                          items[static_cast<std::size_t>(*top)].kind == CommandBarItem::Kind::NewMenu &&
                          item.kind == CommandBarItem::Kind::Command;
    std::optional<int> newChild;
    int newTop = 0;
    bool added = false;
    if (intoMenu) {
        newTop = *top;
        // Inserts after the target command, or at the end of the menu. A menu of 4 commands
        // targeted as a whole gets the new one at index 4.
        newChild =
            child ? *child + 1 : static_cast<int>(items[static_cast<std::size_t>(*top)].commands.size());
        added = m_customization.Add(bar, static_cast<std::size_t>(*newChild), item,
                                    static_cast<std::size_t>(*top));
    } else {
        // Inserts after the target item, or at the end. With 3 items and target 1, the new item
        // goes at 2; with no target, at 3.
        newTop = top ? *top + 1 : static_cast<int>(items.size());
        added = m_customization.Add(bar, static_cast<std::size_t>(newTop), item);
    }
    // When the customization refuses the insertion, the tree, selection and Changed are all left
    // untouched.
    if (!added)
        return;
    ShowToolbar();
    SelectInToolbar(newTop, newChild);
    emit Changed();
}

void CKivCustomizeDlg::OnAdd()
{
    const int category = m_categoryList->currentRow();
    const int row = m_commandList->currentRow();
    if (category < 0 || row < 0)
        return;
    const auto& items = m_categories.at(static_cast<std::size_t>(category)).items;
    if (static_cast<std::size_t>(row) >= items.size())
        return;
    std::optional<int> top;
    std::optional<int> child;
    // The insertion point comes from the selected tree entry, mapped to indices as a drop target
    // is.
    if (QTreeWidgetItem* target = m_toolbarItems->currentItem()) {
        if (target->parent()) {
            top = m_toolbarItems->indexOfTopLevelItem(target->parent());
            child = target->parent()->indexOfChild(target);
        } else {
            top = m_toolbarItems->indexOfTopLevelItem(target);
        }
    }
    AddAt(items[static_cast<std::size_t>(row)], top, child);
}

void CKivCustomizeDlg::OnRemove()
{
    QTreeWidgetItem* target = m_toolbarItems->currentItem();
    if (!target)
        return;
    bool removed = false;
    int top = 0;
    // Removing a menu's command keeps the selection on that menu.
    if (target->parent()) {
        top = m_toolbarItems->indexOfTopLevelItem(target->parent());
        removed = m_customization.Remove(CurrentBar(), static_cast<std::size_t>(top),
                                         static_cast<std::size_t>(target->parent()->indexOfChild(target)));
    } else {
        top = m_toolbarItems->indexOfTopLevelItem(target);
        removed = m_customization.Remove(CurrentBar(), static_cast<std::size_t>(top));
        // Removing a top-level item selects the one before it, or index 0. Removing item 0 selects
        // the item that moved up into its place.
        top = std::max(0, top - 1);
    }
    if (!removed)
        return;
    ShowToolbar();
    SelectInToolbar(top, std::nullopt);
    emit Changed();
}

void CKivCustomizeDlg::OnReset()
{
    // Resets only the toolbars; the options keep their current state.
    m_customization.toolbars = Zentrova::CommandBarCustomization::BuiltIn().toolbars;
    ShowToolbar();
    emit Changed();
}

void CKivCustomizeDlg::OnOptions()
{
    // The values follow CommandBarOptions' field order: large icons, screen tips, shortcuts in
    // tips. A disabled shortcuts box still passes its checked state.
    m_customization.options = {m_largeIcons->isChecked(), m_screenTips->isChecked(),
                               m_shortcutsInTips->isChecked()};
    m_shortcutsInTips->setEnabled(m_screenTips->isChecked());
    emit Changed();
}
