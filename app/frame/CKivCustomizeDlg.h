#pragma once

#include "app/frame/CommandBarCustomization.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QTreeWidget;

// The customize dialog of the command bars: a commands page, whose categories come from the
// menu bar followed by "All Commands", "Built-in Menus" and "New Menu", from which items go onto
// the toolbars and off them again (buttons, or dragging a command onto a toolbar's list), and an
// options page. Changed is emitted after every change, so the bars follow at once.
class CKivCustomizeDlg : public QDialog
{
    Q_OBJECT

public:
    CKivCustomizeDlg(Zentrova::CommandBarCustomization customization, QWidget* parent = nullptr);

    const Zentrova::CommandBarCustomization& Customization() const noexcept { return m_customization; }

signals:
    void Changed();

private:
    QWidget* CreateCommandsPage();
    QWidget* CreateOptionsPage();
    void ShowCategory(int row);
    void ShowToolbar();
    void OnAdd();
    void OnRemove();
    void OnReset();
    void OnOptions();
    // Puts the item where the toolbar list's target says: into a new menu that is (or holds)
    // the target, else after the target, else at the end.
    void AddAt(const Zentrova::CommandBarItem& item, std::optional<int> top, std::optional<int> child);
    void SelectInToolbar(int top, std::optional<int> child);
    std::size_t CurrentBar() const;

    Zentrova::CommandBarCustomization m_customization;
    std::vector<Zentrova::CustomizeCategory> m_categories;
    QListWidget* m_categoryList;
    QListWidget* m_commandList;
    QComboBox* m_toolbarChoice;
    QTreeWidget* m_toolbarItems;
    QCheckBox* m_largeIcons;
    QCheckBox* m_screenTips;
    QCheckBox* m_shortcutsInTips;
};
