#pragma once

#include <QTreeWidget>

namespace Zentrova {

// A report list of the picker's popup: one row per data source, single selection that follows
// the mouse, columns sized to their contents, and a centred text while it has no rows.
class COdbcDsnListCtrl : public QTreeWidget
{
    Q_OBJECT

public:
    COdbcDsnListCtrl(const QStringList& headings, const QString& emptyText, QWidget* parent);

    const QString& EmptyText() const noexcept { return m_emptyText; }
    // Sizes every column to fit its contents and heading.
    void FitColumns();

signals:
    // A left click anywhere in the list.
    void clickedInList();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_emptyText;
};

} // namespace Zentrova
