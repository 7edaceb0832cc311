/*
 * Wraps the output view in a margin-free layout so the list fills the pane, and applies the list
 * font at construction and on each SetListFont.
 */
#include "app/window/COutputPane.h"

#include "app/window/COutputView.h"

#include <QVBoxLayout>

COutputPane::COutputPane(COutputItemModel& model, const FontSetting& font, QWidget* parent)
    : QWidget(parent), m_view(new COutputView(model, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    SetListFont(font);
}

void COutputPane::SetListFont(const FontSetting& font)
{
    m_view->setFont(FontFromSetting(font));
}
