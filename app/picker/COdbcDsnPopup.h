#pragma once

#include "app/shell/IOdbcDsnPickerView.h"
#include "app/shell/OdbcDsnPopupRules.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace Zentrova {

class COdbcDsnListCtrl;
class COdbcDsnTabButton;

// The picker's drop-down: three tabs ("32-bit", "64-bit", "All"), each over a list of data
// sources. A click on a row, Enter or F4 chooses the selected row and reports selEndOk;
// Escape, a click that finds no row, or a click outside reports selEndCancel. The opener
// connects both with queued connections and frees the popup when they arrive.
class COdbcDsnPopup : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPopupId = 1002;
    static constexpr int kTabHeight = 25;

    // Called for a mouse press outside the popup with the window under it (null when none of
    // ours) and the press's screen position; true closes the popup.
    using ClickOutsidePredicate = std::function<bool(QWidget* window, const QPoint& globalPos)>;

    COdbcDsnPopup();
    ~COdbcDsnPopup() override;

    // Builds the popup of the given size under the control's screen rectangle (above it when
    // there is no room below), owned by the control, and gives it the keyboard focus.
    bool Create(const QSize& size, const QRect& control, QWidget* owner, const QFont& font);

    void SetClickOutsidePredicate(ClickOutsidePredicate predicate) { m_clickOutside = std::move(predicate); }

    // Fills one list, marking the row of the selection.
    void ShowDsns(OdbcDsnListKind kind, const OdbcDsnSet& dsns,
                  const std::optional<OdbcDsnPickerDsn>& selection);

    // The selection of the picker when the popup opens: it becomes the chosen data source and
    // the tab of its architecture is shown.
    void PresetSelection(const OdbcDsnPickerDsn& dsn);

    const std::optional<OdbcDsnPickerDsn>& ChosenDsn() const noexcept { return m_chosen; }

    // Shows the list of the tab and checks it, as a click on the tab does.
    void ActivateTab(OdbcDsnListKind kind);
    OdbcDsnListKind ActiveTab() const noexcept { return m_activeTab; }

signals:
    void selEndOk();
    void selEndCancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Tab
    {
        COdbcDsnTabButton* button = nullptr;
        COdbcDsnListCtrl* list = nullptr;
    };

    void CreateTabs(const QSize& size, const QFont& font);
    bool HandleKey(QKeyEvent* event);
    void ChooseSelectedRow(OdbcDsnListKind kind);
    void Cancel();
    Tab& TabOf(OdbcDsnListKind kind) { return m_tabs[static_cast<std::size_t>(kind)]; }

    std::array<Tab, 3> m_tabs{};
    OdbcDsnListKind m_activeTab = OdbcDsnListKind::Bits64;
    std::optional<OdbcDsnPickerDsn> m_chosen;
    ClickOutsidePredicate m_clickOutside;
};

} // namespace Zentrova
