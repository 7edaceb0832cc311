#pragma once

#include "app/services/CKivFonts.h"

#include <QWidget>

class COutputItemModel;
class COutputView;

// The "Output" docking pane of a connection window: holds the result list.
class COutputPane : public QWidget
{
    Q_OBJECT

public:
    COutputPane(COutputItemModel& model, const FontSetting& font, QWidget* parent = nullptr);

    COutputView* View() const noexcept { return m_view; }
    void SetListFont(const FontSetting& font);

private:
    COutputView* m_view;
};
