#include "app/window/CTablePane.h"

#include "app/window/CSqlView.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

CTablePane::CTablePane(const FontSetting& font, QWidget* parent)
    : QWidget(parent), m_tree(new QTreeWidget(this))
{
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize({16, 16});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    SetTreeFont(font);
}

void CTablePane::SetTreeFont(const FontSetting& font)
{
    m_tree->setFont(FontFromSetting(font));
}
