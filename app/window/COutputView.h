#pragma once

#include "app/workspace/DbmsKindFlags.h"

#include <QTableView>

#include <cstddef>
#include <filesystem>
#include <string>

class COutputItemModel;
class QMenu;

// What the output list's own commands need of their window and the desktop.
class IOutputViewHost
{
public:
    virtual ~IOutputViewHost() = default;
    // The list shows the sessions query's result.
    virtual bool IsSessionList() const = 0;
    virtual Zentrova::DbmsKindFlags DbmsFlags() const = 0;
    // The window's output delimiter and file format for the export file.
    virtual std::u16string ExportDelimiter() const = 0;
    // How many of the list's columns the export writes.
    virtual int ExportColumnCount() const = 0;
    virtual bool ExportUnicode() const = 0;
    virtual std::filesystem::path ExportPath() const = 0;
    // Opens the file with the desktop's program for it; false when none could.
    virtual bool OpenWithDesktop(const std::filesystem::path& file) = 0;
    virtual int ShowMessage(const std::u16string& text, unsigned style, const std::u16string& title = {}) = 0;
    // Runs the text through the window's run road, as a command's own text.
    virtual void RunStatement(const std::u16string& statement) = 0;
};

// The result list of a connection window: a report-style list with full-row selection over
// the window's output list, never sorted. A right click offers the export, the copy commands
// and, on a session list, the session commands.
class COutputView : public QTableView
{
    Q_OBJECT

public:
    explicit COutputView(COutputItemModel& model, QWidget* parent = nullptr);

    // What the view itself keeps for each row of the list: the vertical header's section
    // item (8 bytes), hidden and of fixed size as it is (measured: 8 bytes a row).
    static constexpr std::size_t kBytesPerRow = 8;

    void SetHost(IOutputViewHost* host) noexcept { m_host = host; }

    // The right click at a point of the viewport: the menu, then the chosen command.
    void OnRButtonDown(const QPoint& position);
    // The menu a right click at the point shows; null when it shows none. Its actions carry
    // the command ids as data.
    QMenu* CreateContextMenu(const QPoint& position);
    void OnCommand(int id);

    void OnExcelIt();
    void OnCopySelectedRow();
    void OnCopyAllRows();
    void OnKillSession();
    void OnStartTrace() { RunTrace(true); }
    void OnStopTrace() { RunTrace(false); }
    int ClickedRow() const noexcept { return m_nClickedRow; }
    // Column widths as the output list gives them; a column sized to its heading fits the
    // wider of its heading and the rows in view (measured once the view is shown).
    void ApplyColumnWidths();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int HeadingWidth(const std::u16string& heading) const;
    // Widens the columns sized to their heading to the inserted rows, when they show.
    void FitInsertedRows(int first);
    void RunTrace(bool on);
    static void CopyToClipboard(const std::u16string& text);

    COutputItemModel& m_model;
    IOutputViewHost* m_host = nullptr;
    int m_nClickedRow = -1;
    bool m_bWidthsPending = false;
};
