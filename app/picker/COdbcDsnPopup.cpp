/*
 * A popup window with three tabs (32-bit, 64-bit, All), each a button over a list of its own, kept
 * in m_tabs and reached through TabOf. Create places the window against the control, builds the
 * tabs and opens on 64-bit. The owner then fills the lists through ShowDsns and may call
 * PresetSelection. A click in a list, or Return, Enter or F4, reads the selected row into m_chosen
 * and emits selEndOk. Escape, an empty selection or a close emits selEndCancel. Key presses reach
 * HandleKey directly and through the event filter on every list and button.
 */
#include "app/picker/COdbcDsnPopup.h"

#include "app/picker/COdbcDsnListCtrl.h"
#include "app/picker/COdbcDsnTabButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace Zentrova {
namespace {

constexpr int kBorder = 1;

QString ToQt(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

ScreenRect ToScreenRect(const QRect& rect)
{
    // Right and bottom become edges one past the rectangle: 10,20 with size 100 by 30 gives
    // 10,20,110,50.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

} // namespace

COdbcDsnPopup::COdbcDsnPopup() = default;

COdbcDsnPopup::~COdbcDsnPopup() = default;

bool COdbcDsnPopup::Create(const QSize& size, const QRect& control, QWidget* owner, const QFont& font)
{
    setParent(owner, Qt::Popup | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("dsnPopup"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    const QPoint below(control.left(), control.top() + control.height());
    // The screen under the control's bottom-left corner, then the owner's screen, then the primary
    // one. With none, an empty area is passed.
    QScreen* screen = QGuiApplication::screenAt(below);
    if (!screen)
        screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const ScreenRect placed = PlaceDsnPopup(ToScreenRect(control), size.width(), size.height(),
                                            ToScreenRect(screen ? screen->availableGeometry() : QRect()));
    setGeometry(placed.left, placed.top, placed.Width(), placed.Height());

    CreateTabs(size, font);
    // Stays on 64-bit unless PresetSelection picks the 32-bit tab.
    ActivateTab(OdbcDsnListKind::Bits64);
    show();
    return true;
}

void COdbcDsnPopup::CreateTabs(const QSize& size, const QFont& font)
{
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const int inner = size.width() - 2 * kBorder;
    // The three buttons share the inner width equally, and any remainder is left empty at the
    // right: 418 gives 139 each and one pixel spare.
    const int third = inner / 3;
    const struct
    {
        const char* caption;
        QStringList headings;
        OdbcDsnListKind kind;
        const char* name;
    } tabs[] = {
        {"32-bit", {QStringLiteral("32-bit DSN"), QStringLiteral("Driver")}, OdbcDsnListKind::Bits32, "32"},
        {"64-bit", {QStringLiteral("64-bit DSN"), QStringLiteral("Driver")}, OdbcDsnListKind::Bits64, "64"},
        {"All",
         {QStringLiteral("DSN"), QStringLiteral("Arch"), QStringLiteral("Driver")},
         OdbcDsnListKind::All,
         "All"},
    };
    int left = kBorder;
    for (const auto& tab : tabs) {
        Tab& entry = TabOf(tab.kind);
        // Buttons and lists are children of the popup and are deleted with it.
        entry.button = new COdbcDsnTabButton(QString::fromLatin1(tab.caption), this);
        entry.button->setObjectName(QStringLiteral("dsnTab") + QLatin1String(tab.name));
        entry.button->setCheckable(true);
        entry.button->setFont(bold);
        entry.button->setGeometry(left, kBorder, third, kTabHeight);
        left += third;
        const OdbcDsnListKind kind = tab.kind;
        connect(entry.button, &QAbstractButton::clicked, this, [this, kind] { ActivateTab(kind); });

        entry.list = new COdbcDsnListCtrl(tab.headings, ToQt(EmptyDsnListText(kind)), this);
        entry.list->setObjectName(QStringLiteral("dsnList") + QLatin1String(tab.name));
        entry.list->setFont(font);
        entry.list->setGeometry(kBorder, kBorder + kTabHeight, inner,
                                size.height() - 2 * kBorder - kTabHeight);
        entry.list->hide();
        // Lists and buttons hold the focus, so the filter lets HandleKey see Return, Enter, F4 and
        // Escape before they do.
        entry.list->installEventFilter(this);
        entry.button->installEventFilter(this);
        connect(entry.list, &COdbcDsnListCtrl::clickedInList, this,
                [this, kind] { ChooseSelectedRow(kind); });
    }
}

void COdbcDsnPopup::ShowDsns(OdbcDsnListKind kind, const OdbcDsnSet& dsns,
                             const std::optional<OdbcDsnPickerDsn>& selection)
{
    COdbcDsnListCtrl* list = TabOf(kind).list;
    if (!list)
        return;
    // Updates pause during the rebuild, and the row matching the selection becomes current.
    list->setUpdatesEnabled(false);
    list->clear();
    for (const auto& dsn : dsns) {
        QStringList columns{ToQt(dsn.name)};
        // Only the All list has the architecture column, between name and driver.
        if (kind == OdbcDsnListKind::All)
            columns << ToQt(ArchitectureToWString(dsn.architecture));
        columns << ToQt(dsn.driverDescription);
        auto* row = new QTreeWidgetItem(list, columns);
        if (IsSelectedDsnRow(selection, dsn))
            list->setCurrentItem(row);
    }
    list->FitColumns();
    list->setUpdatesEnabled(true);
}

void COdbcDsnPopup::PresetSelection(const OdbcDsnPickerDsn& dsn)
{
    m_chosen = dsn;
    // m_chosen starts at the preset. Every architecture except 32-bit opens the 64-bit tab.
    ActivateTab(dsn.architecture != Architecture::Bits32 ? OdbcDsnListKind::Bits64 : OdbcDsnListKind::Bits32);
}

void COdbcDsnPopup::ActivateTab(OdbcDsnListKind kind)
{
    m_activeTab = kind;
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        // The kinds' values must match the indices of m_tabs.
        const bool active = static_cast<OdbcDsnListKind>(i) == kind;
        // Slots without a button, as before CreateTabs, are skipped.
        if (!m_tabs[i].button)
            continue;
        m_tabs[i].list->setVisible(active);
        m_tabs[i].button->setChecked(active);
        m_tabs[i].button->update();
    }
    if (COdbcDsnListCtrl* list = TabOf(kind).list)
        list->setFocus(Qt::PopupFocusReason);
}

void COdbcDsnPopup::ChooseSelectedRow(OdbcDsnListKind kind)
{
    COdbcDsnListCtrl* list = TabOf(kind).list;
    // No list, or no selected row, ends as a cancel.
    const auto selected = list ? list->selectedItems() : QList<QTreeWidgetItem*>();
    if (selected.isEmpty()) {
        Cancel();
        return;
    }
    const QTreeWidgetItem* row = selected.front();
    const bool all = kind == OdbcDsnListKind::All;
    // The All list's columns are name, architecture and driver; the others have name and driver,
    // so the driver is column 2 or 1.
    m_chosen = DsnFromListRow(kind, row->text(0).toStdU16String(), all ? row->text(1).toStdU16String() : u"",
                              row->text(all ? 2 : 1).toStdU16String());
    emit selEndOk();
}

void COdbcDsnPopup::Cancel()
{
    emit selEndCancel();
}

bool COdbcDsnPopup::HandleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        // Only the visible tab's list is read. The key is consumed even when no list is visible.
        for (const OdbcDsnListKind kind :
             {OdbcDsnListKind::Bits32, OdbcDsnListKind::Bits64, OdbcDsnListKind::All}) {
            if (TabOf(kind).list && TabOf(kind).list->isVisible()) {
                ChooseSelectedRow(kind);
                break;
            }
        }
        return true;
    case Qt::Key_Escape:
        Cancel();
        return true;
    default:
        return false;
    }
}

bool COdbcDsnPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void COdbcDsnPopup::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event))
        QWidget::keyPressEvent(event);
}

void COdbcDsnPopup::mousePressEvent(QMouseEvent* event)
{
    // As a popup window, it receives presses outside itself, which fall outside rect().
    if (!rect().contains(event->position().toPoint()) && m_clickOutside) {
        const QPoint global = event->globalPosition().toPoint();
        QWidget* under = QApplication::widgetAt(global);
        if (!m_clickOutside(under ? under->window() : nullptr, global)) {
            // Stays open and lets the widget under the mouse have the press, as the window
            // system would: the drop button's own click then closes the popup.
            event->accept();
            // The press is rebuilt in the target widget's own coordinates.
            QMouseEvent press(event->type(), under->mapFromGlobal(event->globalPosition()),
                              event->globalPosition(), event->button(), event->buttons(), event->modifiers());
            QCoreApplication::sendEvent(under, &press);
            return;
        }
    }
    // Closes the popup when the press is outside; closeEvent reports the cancel.
    QWidget::mousePressEvent(event);
}

void COdbcDsnPopup::closeEvent(QCloseEvent* event)
{
    // Closed by the window system (a click outside, another application activated).
    Cancel();
    // Cancel has already reported the close, so the popup closes.
    event->accept();
}

void COdbcDsnPopup::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // The same one-pixel frame as the picker control.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace Zentrova
