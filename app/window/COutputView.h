#pragma once

#include <QTableView>

#include <string>

class COutputItemModel;

// The result list of a connection window: a report-style list with full-row selection over
// the window's output list, never sorted.
class COutputView : public QTableView
{
    Q_OBJECT

public:
    explicit COutputView(COutputItemModel& model, QWidget* parent = nullptr);

private:
    // Column widths as the output list gives them; a column sized to its heading fits the
    // wider of its heading and the rows in view.
    void ApplyColumnWidths();
    int HeadingWidth(const std::u16string& heading) const;

    COutputItemModel& m_model;
};
