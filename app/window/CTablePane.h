#pragma once

#include "app/services/CKivFonts.h"

#include <QWidget>

class CTableView;
class ITableBrowserHost;
class QToolBar;

// The "Table Browser" docking pane of a connection window: the table pane's toolbar (the four
// refresh commands) above the table tree. The toolbar is laid out only when the main frame's
// table-toolbar setting was on when the pane was created.
class CTablePane : public QWidget
{
    Q_OBJECT

public:
    CTablePane(const FontSetting& font, bool toolbar, ITableBrowserHost& host, QWidget* parent = nullptr);

    CTableView* Tree() const noexcept { return m_tree; }
    QToolBar* ToolBar() const noexcept { return m_toolBar; }
    void SetTreeFont(const FontSetting& font);

    // The toolbar shown flag (the Schema menu's check mark) and the layout flag.
    bool m_bToolbarShown;
    bool m_bToolbarLayout;

signals:
    // A toolbar button: the refresh kind 1 to 4.
    void RefreshTables(int kind);

private:
    QToolBar* m_toolBar;
    CTableView* m_tree;
};
