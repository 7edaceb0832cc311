#pragma once

#include "app/frame/CKivSettings.h"

#include <QWidget>

class QTreeWidget;

// The "Table Browser" docking pane of a connection window: holds the table tree, which shows
// the images of the window's tree image list.
class CTablePane : public QWidget
{
    Q_OBJECT

public:
    CTablePane(const FontSetting& font, QWidget* parent = nullptr);

    QTreeWidget* Tree() const noexcept { return m_tree; }
    void SetTreeFont(const FontSetting& font);

private:
    QTreeWidget* m_tree;
};
