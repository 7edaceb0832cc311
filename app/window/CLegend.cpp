/*
 * Builds the legend dialog once from a fixed table. Each row pairs an image number with its label,
 * and the dialog shows them as a 16 by 16 icon and a text in a two-column grid.
 */
#include "app/window/CLegend.h"

#include "app/services/CKivImages.h"

#include <QGridLayout>
#include <QLabel>

namespace {

struct LegendRow
{
    // An image number passed to CKivImages::BitmapIcon.
    int bitmap;
    const char* label;
};

constexpr LegendRow kRows[] = {
    {141, "Schema or Owner"}, {142, "Table"},       {156, "View"},
    {155, "System Table"},    {176, "System View"}, {157, "Temp or Other Table"},
    {174, "Synonym"},         {143, "Text"},        {144, "Character"},
    {136, "Date Time"},       {138, "Unknown"},     {139, "Small Integer"},
    {137, "Integer"},         {135, "Money"},
};

} // namespace

CLegend::CLegend(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Legend"));
    setWindowTitle(QStringLiteral("Schema Diagram Legend"));
    auto* layout = new QGridLayout(this);
    int row = 0;
    for (const auto& entry : kRows) {
        auto* icon = new QLabel(this);
        icon->setPixmap(CKivImages::BitmapIcon(entry.bitmap).pixmap(16, 16));
        layout->addWidget(icon, row, 0);
        layout->addWidget(new QLabel(QString::fromLatin1(entry.label), this), row, 1);
        ++row;
    }
    // The label column takes any extra width, so the icons stay at their size.
    layout->setColumnStretch(1, 1);
}
