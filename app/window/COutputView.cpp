/*
 * Shows the output list as a read-only table with full-row selection and handles its right-click
 * menu. Column widths come from the list, and columns sized to their heading also fit the rows in
 * view. Widths are recomputed on column changes, model resets, the first show and row insertions.
 * Commands read the list through the model and reach the window through an optional host; without
 * a host, the export and session commands do nothing.
 */
#include "app/window/COutputView.h"

#include "app/window/CCutTextDelegate.h"
#include "app/window/COutputItemModel.h"
#include "app/workspace/CsvExport.h"
#include "app/workspace/IMessageSink.h"
#include "app/workspace/OutputFormat.h"
#include "app/workspace/OutputListText.h"
#include "app/workspace/Resource.h"
#include "app/workspace/SessionCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace {

using Zentrova::IMessageSink;

// Labels the action from the command resource table, with empty text when the id has no entry. The
// id is stored as data so a chosen action maps back to its command.
QAction* AddCommand(QMenu& menu, int id, bool enabled)
{
    const auto* resource = FindCommandResource(id);
    const auto text = resource ? resource->text : std::string_view{};
    QAction* action = menu.addAction(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    action->setData(id);
    action->setEnabled(enabled);
    return action;
}

} // namespace

COutputView::COutputView(COutputItemModel& model, QWidget* parent) : QTableView(parent), m_model(model)
{
    setModel(&model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    setSortingEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Rows of one height: the view then lays out a long list without measuring each row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is fixed at four pixels more than the font height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // A column fitted to its rows measures the rows in view only (Qt measures up to 1000 by
    // default, which makes a long list slow to grow).
    verticalHeader()->setResizeContentsPrecision(0);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setItemDelegate(new CCutTextDelegate(this));
    // Column changes and resets re-size every column; insertions only widen the heading-sized
    // columns.
    connect(&model, &COutputItemModel::ColumnsChanged, this, &COutputView::ApplyColumnWidths);
    connect(&model, &QAbstractItemModel::modelReset, this, &COutputView::ApplyColumnWidths);
    // Rows reach the view after the columns were sized: they widen the columns they show in.
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { FitInsertedRows(first); });
    ApplyColumnWidths();
}

int COutputView::HeadingWidth(const std::u16string& heading) const
{
    const QFontMetrics metrics(horizontalHeader()->font());
    // For example, a heading 60 pixels wide gives a width of 76.
    return metrics.horizontalAdvance(QString::fromStdU16String(heading)) + 16;
}

void COutputView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    // Widths set while the view was hidden fitted the headings only; the first show redoes them
    // against the rows in view.
    if (m_bWidthsPending)
        ApplyColumnWidths();
}

void COutputView::ApplyColumnWidths()
{
    // Measuring the rows of a hidden view would measure every row of the list: until it is
    // shown, a column sized to its heading fits the heading alone.
    const bool visible = isVisible();
    m_bWidthsPending = !visible;
    const auto& list = m_model.List();
    // The smaller count keeps c valid for both the list and the model, whose shown columns can
    // differ from the list's.
    const int columns = std::min(list.ColumnCount(), m_model.columnCount());
    for (int c = 0; c < columns; ++c) {
        const auto& column = list.ColumnAt(c);
        int width = column.width;
        if (column.fitHeading)
            width = visible ? std::max(HeadingWidth(column.heading), sizeHintForColumn(c))
                            : HeadingWidth(column.heading);
        setColumnWidth(c, width);
    }
}

void COutputView::FitInsertedRows(int first)
{
    if (!isVisible())
        return;
    // rowAt gives -1 when the viewport's bottom lies below the last row, so a short list is always
    // fitted; otherwise rows inserted below the visible ones are skipped.
    const int lastShown = rowAt(viewport()->height() - 1);
    if (lastShown >= 0 && first > lastShown)
        return;
    const auto& list = m_model.List();
    const int columns = std::min(list.ColumnCount(), m_model.columnCount());
    for (int c = 0; c < columns; ++c) {
        if (list.ColumnAt(c).fitHeading)
            setColumnWidth(c, std::max(columnWidth(c), sizeHintForColumn(c)));
    }
}

void COutputView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

QMenu* COutputView::CreateContextMenu(const QPoint& position)
{
    const QModelIndex hit = indexAt(position);
    const int row = hit.isValid() ? hit.row() : -1;
    // A session list remembers the clicked row for the session commands, and a click outside any
    // row shows no menu.
    if (m_host && m_host->IsSessionList()) {
        m_nClickedRow = row;
        if (row < 0)
            return nullptr;
        const auto items = Zentrova::SessionMenuItems(m_host->DbmsFlags());
        auto* menu = new QMenu(this);
        AddCommand(*menu, ID_START_TRACE, items.trace);
        AddCommand(*menu, ID_STOP_TRACE, items.trace);
        AddCommand(*menu, ID_KILL_SESSION, items.kill);
        return menu;
    }
    // Selecting the clicked row first makes Copy Selected Row copy the row under the mouse.
    if (row >= 0)
        selectRow(row);
    const bool hasRows = m_model.rowCount() > 0;
    auto* menu = new QMenu(this);
    AddCommand(*menu, ID_EXCEL_IT, hasRows)->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    AddCommand(*menu, ID_COPY_SELECTED_ROW, hasRows && row >= 0);
    AddCommand(*menu, ID_COPY_ALL_ROWS, hasRows);
    return menu;
}

void COutputView::OnRButtonDown(const QPoint& position)
{
    // The caller owns the menu; unique_ptr deletes it after exec on every path.
    const std::unique_ptr<QMenu> menu(CreateContextMenu(position));
    if (!menu)
        return;
    const QAction* chosen = menu->exec(viewport()->mapToGlobal(position));
    if (chosen)
        OnCommand(chosen->data().toInt());
}

void COutputView::OnCommand(int id)
{
    switch (id) {
    case ID_EXCEL_IT:
        OnExcelIt();
        break;
    case ID_COPY_SELECTED_ROW:
        OnCopySelectedRow();
        break;
    case ID_COPY_ALL_ROWS:
        OnCopyAllRows();
        break;
    case ID_KILL_SESSION:
        OnKillSession();
        break;
    case ID_START_TRACE:
        OnStartTrace();
        break;
    case ID_STOP_TRACE:
        OnStopTrace();
        break;
    default:
        break;
    }
}

void COutputView::OnExcelIt()
{
    if (!m_host)
        return;
    const auto& list = m_model.List();
    // The delimiter passes through TranslateEscape, and the line ending follows the Unicode
    // setting.
    const std::u16string delimiter(Zentrova::TranslateEscape(m_host->ExportDelimiter()));
    const bool unicode = m_host->ExportUnicode();
    const std::u16string text =
        Zentrova::CsvText(list, m_host->ExportColumnCount(), delimiter, Zentrova::CsvLineEnd(unicode));
    const std::filesystem::path path = m_host->ExportPath();
    const auto written = Zentrova::WriteCsvFile(path, text, unicode);
    // A failed write shows a text built from the result and the path, and stops before any attempt
    // to open the file.
    if (written != Zentrova::CsvWriteResult::Written) {
        m_host->ShowMessage(Zentrova::CsvWriteFailureText(written, path), IMessageSink::MB_OK);
        return;
    }
    // The file is written first and then opened with the desktop's program; a false return shows
    // the message below.
    if (!m_host->OpenWithDesktop(path))
        m_host->ShowMessage(u"Unable to Locate Excel.", IMessageSink::MB_OK);
}

void COutputView::CopyToClipboard(const std::u16string& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdU16String(text));
}

void COutputView::OnCopySelectedRow()
{
    const auto rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
    if (rows.isEmpty())
        return;
    int first = rows.front().row();
    // With several rows selected, the row with the lowest number is copied.
    for (const auto& index : rows)
        first = std::min(first, index.row());
    CopyToClipboard(Zentrova::RowCopyText(m_model.List(), first));
}

void COutputView::OnCopyAllRows()
{
    CopyToClipboard(Zentrova::AllRowsCopyText(m_model.List()));
}

void COutputView::OnKillSession()
{
    if (!m_host)
        return;
    // The statement is built from the row remembered by the last right click; when none can be
    // built, a message is shown instead.
    const auto kill =
        Zentrova::KillStatement(m_model.List(), m_host->IsSessionList(), m_nClickedRow, m_host->DbmsFlags());
    if (!kill) {
        m_host->ShowMessage(Zentrova::kNoSessionToKill, IMessageSink::MB_OK);
        return;
    }
    // The statement runs only when the user answers Yes.
    if (m_host->ShowMessage(Zentrova::KillQuestion(*kill),
                            IMessageSink::MB_YESNO | IMessageSink::MB_ICONQUESTION,
                            Zentrova::kKillSessionTitle) == IMessageSink::IDYES)
        m_host->RunStatement(kill->statement);
}

void COutputView::RunTrace(bool on)
{
    if (!m_host)
        return;
    // Like the kill, the trace statement is built for the remembered row, but it runs through the
    // host without a question.
    const auto statement = Zentrova::TraceStatement(m_model.List(), m_host->IsSessionList(), m_nClickedRow,
                                                    m_host->DbmsFlags(), on);
    if (!statement) {
        m_host->ShowMessage(Zentrova::kNoSessionToKill, IMessageSink::MB_OK);
        return;
    }
    m_host->RunStatement(*statement);
}
