/*
 * Joins an edit and a drop button into one framed control that is the view of an
 * OdbcDsnPickerModel driven by an OdbcDsnPickerPresenter. Typed text goes to the presenter's
 * prefix filter and navigation keys go to its select calls. The presenter answers through the Show
 * methods, which fill the edit and, while a popup is open, its lists. The popup is built on
 * demand, owned through m_popup, and reports its end by queued signals. Each shown selection is
 * handed to the callback by a queued call after the current handler returns.
 */
#include "app/picker/COdbcDsnPickerCtrl.h"

#include "app/picker/COdbcDsnPopup.h"
#include "app/workspace/IMessageSink.h"

#include "CommonNonMfcLib/ScopeExit.h"
#include "CommonNonMfcLib/StringUtil.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include <iostream>

namespace Zentrova {
namespace {

// A one-pixel frame, drawn by paintEvent and kept clear by resizeEvent.
constexpr int kBorder = 1;
// The popup's size in widths and heights of the letter "A" of the dialog's font.
constexpr int kPopupColumns = 60;
constexpr int kPopupRows = 12;

} // namespace

// m_presenter takes m_model, so m_model must stay declared before it in the header.
COdbcDsnPickerCtrl::COdbcDsnPickerCtrl(OdbcDsnListSource source, IMessageSink* messages)
    : m_model(std::move(source)), m_presenter(m_model), m_edit(this), m_dropButton(this),
      m_enabledColor(palette().color(QPalette::Active, QPalette::Base)),
      m_disabledColor(palette().color(QPalette::Active, QPalette::Button)), m_messages(messages)
{
    setObjectName(QStringLiteral("dsnPicker"));
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(&m_edit);
    setAutoFillBackground(true);
    ApplyColors();

    connect(&m_edit, &QLineEdit::textChanged, this, &COdbcDsnPickerCtrl::OnEditChange);
    connect(&m_edit, &COdbcDsnEdit::focusEntered, this, &COdbcDsnPickerCtrl::OnEditFocus);
    connect(&m_edit, &COdbcDsnEdit::navigateRequested, this, &COdbcDsnPickerCtrl::OnNavigate);
    connect(&m_edit, &COdbcDsnEdit::togglePopupRequested, this, &COdbcDsnPickerCtrl::TogglePopupWindow);
    // Alt+Down is queued, so the popup opens after the edit's key handler has returned.
    connect(&m_edit, &COdbcDsnEdit::togglePopupPosted, this, &COdbcDsnPickerCtrl::TogglePopupWindow,
            Qt::QueuedConnection);
    connect(&m_edit, &COdbcDsnEdit::deletingChanged, this, [this](bool deleting) { m_deleting = deleting; });
    // Queued, so the popup toggles after the press handler has finished, including a press that
    // the popup forwards to this button.
    connect(&m_dropButton, &COdbcDsnDropButton::clicked, this, &COdbcDsnPickerCtrl::OnDropButtonClicked,
            Qt::QueuedConnection);
}

COdbcDsnPickerCtrl::~COdbcDsnPickerCtrl()
{
    // Detached first, so the presenter holds no pointer to this control while its members are
    // destroyed. The popup goes before the edit and the button.
    m_presenter.AttachView(nullptr);
    m_popup.reset();
}

// Always returns true and ignores the id. The data sources are loaded before the view is attached.
bool COdbcDsnPickerCtrl::Create(const QRect& rect, QWidget* parent, int /*id*/)
{
    setParent(parent);
    setGeometry(rect);
    LoadDsns();
    m_presenter.AttachView(this);
    show();
    return true;
}

void COdbcDsnPickerCtrl::LoadDsns()
{
    // A failure to list the data sources leaves the lists that could be filled.
    try {
        // Each listing failure is shown through the sink, or written to stderr as UTF-8 when no
        // sink was given. An exception from the listing itself is only logged.
        for (const auto& failure : m_model.RefreshDsns()) {
            if (m_messages)
                m_messages->ShowMessage(failure.message,
                                        IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION);
            else
                std::cerr << WideToUtf8(failure.message) << '\n';
        }
    } catch (const std::exception& error) {
        std::cerr << "The data sources could not be listed: " << error.what() << '\n';
    }
}

void COdbcDsnPickerCtrl::SetColors(const QColor& enabled, const QColor& disabled)
{
    m_enabledColor = enabled;
    m_disabledColor = disabled;
    ApplyColors();
}

void COdbcDsnPickerCtrl::ApplyColors()
{
    QPalette colors = m_edit.palette();
    // Base is set for both Active and Inactive, so the colour holds when the window loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        colors.setColor(group, QPalette::Base, m_enabledColor);
    colors.setColor(QPalette::Disabled, QPalette::Base, m_disabledColor);
    m_edit.setPalette(colors);
    QPalette own = palette();
    // The Window colour fills the control behind the edit and the button, through
    // autoFillBackground.
    own.setColor(QPalette::Window, isEnabled() ? m_enabledColor : m_disabledColor);
    setPalette(own);
}

QSize COdbcDsnPickerCtrl::sizeHint() const
{
    const QSize edit = m_edit.sizeHint();
    // An edit of 100 by 20 gives 118 by 22.
    return {edit.width() + COdbcDsnDropButton::kWidth + 2 * kBorder, edit.height() + 2 * kBorder};
}

void COdbcDsnPickerCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    // The button keeps its fixed width at the right and the edit takes the rest, never less than
    // 0. A 120-wide control has an inner width of 118: the edit gets 102 and the button 16.
    const int editWidth = std::max(0, inner.width() - COdbcDsnDropButton::kWidth);
    m_edit.setGeometry(inner.left(), inner.top(), editWidth, inner.height());
    m_dropButton.setGeometry(inner.left() + editWidth, inner.top(), inner.width() - editWidth,
                             inner.height());
}

void COdbcDsnPickerCtrl::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // Shrunk by one pixel so the rectangle's right and bottom lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void COdbcDsnPickerCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // The enabled state decides the Window colour chosen in ApplyColors.
        ApplyColors();
        update();
    }
}

void COdbcDsnPickerCtrl::keyPressEvent(QKeyEvent* event)
{
    // Alt+Up or Alt+Down arriving at the control itself toggles the popup.
    if ((event->modifiers() & Qt::AltModifier) &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        TogglePopupWindow();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void COdbcDsnPickerCtrl::OnEditFocus()
{
    m_edit.selectAll();
}

void COdbcDsnPickerCtrl::OnEditChange(const QString& text)
{
    // Skipped on re-entry from a completion's own setText, after Backspace or Delete so the
    // deletion is not completed again, and for empty text.
    if (m_autocompleting || m_deleting || text.isEmpty())
        return;
    m_autocompleting = true;
    // The guard clears the flag on any exit from this method.
    auto reset = MakeScopeExitThatSwallowsExceptions([this] { m_autocompleting = false; });
    m_presenter.FilterByPrefix(text.toStdU16String());
}

void COdbcDsnPickerCtrl::OnNavigate(int navigation)
{
    switch (navigation) {
    case COdbcDsnEdit::kPrevious:
        m_presenter.SelectPrevious();
        break;
    case COdbcDsnEdit::kNext:
        m_presenter.SelectNext();
        break;
    case COdbcDsnEdit::kFirst:
        m_presenter.SelectFirst();
        break;
    case COdbcDsnEdit::kLast:
        m_presenter.SelectLast();
        break;
    default:
        break;
    }
}

void COdbcDsnPickerCtrl::OnDropButtonClicked()
{
    // If the edit already has focus, its text is selected here; otherwise OnEditFocus selects it
    // when focus arrives.
    if (m_edit.hasFocus())
        m_edit.selectAll();
    else
        m_edit.setFocus(Qt::MouseFocusReason);
    TogglePopupWindow();
}

void COdbcDsnPickerCtrl::TogglePopupWindow()
{
    if (m_popup) {
        FreePopup();
        return;
    }
    // The control's global rectangle, against which PlaceDsnPopup positions the popup.
    const QRect control(mapToGlobal(QPoint(0, 0)), size());
    const QFont font = parentWidget() ? parentWidget()->font() : this->font();
    const QFontMetrics metrics(font);
    const QSize size(kPopupColumns * metrics.horizontalAdvance(QLatin1Char('A')),
                     kPopupRows * metrics.height());
    auto popup = std::make_unique<COdbcDsnPopup>();
    // On failure nothing is kept and the popup stays closed.
    if (!popup->Create(size, control, this, font))
        return;
    // A press outside the popup closes it, except on the drop button in this control's window.
    // That press is passed on to the button, whose queued click then toggles the popup closed.
    popup->SetClickOutsidePredicate([this](QWidget* window, const QPoint& globalPos) {
        if (!window || window != this->window())
            return true;
        return QApplication::widgetAt(globalPos) != &m_dropButton;
    });
    // The pointer only identifies the popup in queued notices that may arrive after it has gone;
    // OnPopupEnd compares it and never dereferences it.
    const COdbcDsnPopup* identity = popup.get();
    connect(
        popup.get(), &COdbcDsnPopup::selEndOk, this, [this, identity] { OnPopupEnd(identity, true); },
        Qt::QueuedConnection);
    connect(
        popup.get(), &COdbcDsnPopup::selEndCancel, this, [this, identity] { OnPopupEnd(identity, false); },
        Qt::QueuedConnection);
    m_popup = std::move(popup);
    // m_popup is set first, because the Show methods do nothing while it is null.
    m_presenter.ShowDsnLists();
    if (const auto& selection = m_model.GetSelection())
        m_popup->PresetSelection(*selection);
}

void COdbcDsnPickerCtrl::OnPopupEnd(const COdbcDsnPopup* popup, bool chosen)
{
    // A notice of a popup that is already gone changes nothing.
    if (!m_popup || m_popup.get() != popup)
        return;
    // The chosen data source is copied before FreePopup gives up the popup.
    if (chosen && m_popup->ChosenDsn())
        m_presenter.SetSelectedDsn(OdbcDsnPickerDsn(*m_popup->ChosenDsn()));
    FreePopup();
}

void COdbcDsnPickerCtrl::FreePopup()
{
    if (!m_popup)
        return;
    // The popup may be inside one of its own handlers: hide it now and delete it later.
    COdbcDsnPopup* popup = m_popup.release();
    // Signals are blocked so the popup sends no further end notice while it waits for deletion.
    popup->blockSignals(true);
    popup->hide();
    popup->deleteLater();
}

void COdbcDsnPickerCtrl::Show32BitDsns(const OdbcDsnSet& dsns,
                                       const std::optional<OdbcDsnPickerDsn>& selection)
{
    if (m_popup)
        m_popup->ShowDsns(OdbcDsnListKind::Bits32, dsns, selection);
}

void COdbcDsnPickerCtrl::Show64BitDsns(const OdbcDsnSet& dsns,
                                       const std::optional<OdbcDsnPickerDsn>& selection)
{
    if (m_popup)
        m_popup->ShowDsns(OdbcDsnListKind::Bits64, dsns, selection);
}

void COdbcDsnPickerCtrl::ShowAllDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection)
{
    if (m_popup)
        m_popup->ShowDsns(OdbcDsnListKind::All, dsns, selection);
}

void COdbcDsnPickerCtrl::ShowSelectedDsn(const OdbcDsnPickerDsn& dsn)
{
    // An empty name clears the edit. The text is fully selected so typing replaces it.
    m_edit.setText(dsn.name.empty() ? QString() : QString::fromStdU16String(dsn.GetDisplayText()));
    m_edit.selectAll();
    PostSelectionNotice();
}

void COdbcDsnPickerCtrl::ShowMatchingDsns(const std::u16string& typedText,
                                          const std::vector<OdbcDsnPickerDsn>& matches)
{
    // With no match, the typed text stays as it is.
    if (matches.empty())
        return;
    const QString display = QString::fromStdU16String(matches.front().GetDisplayText());
    const int typed = static_cast<int>(typedText.size());
    m_edit.setText(display);
    // The typed part stays and the completed rest is selected. Typing "Sa" with first match
    // "Sales" shows "Sales" with 3 characters selected from position 2.
    m_edit.setSelection(typed, static_cast<int>(display.size()) - typed);
    PostSelectionNotice();
}

void COdbcDsnPickerCtrl::PostSelectionNotice()
{
    // Reports the selection as it is when the notice runs, after the current handler.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reads the model when the notice runs, so several notices posted in one handler all
            // report the final selection. Does nothing without a callback.
            if (m_callback)
                m_callback(m_model.GetSelection());
        },
        Qt::QueuedConnection);
}

} // namespace Zentrova
