/*
 * Presents a DSN choice as a property-list item with no widgets of its own. The constructor loads
 * the sources, builds the choices from every display text and attaches itself as the presenter's
 * view before setting the preset. Typed values go to the presenter's prefix filter. The in-place
 * button toggles a popup whose queued end notices update the selection. Each shown selection
 * becomes m_value, is copied into the target record when one is given, and is emitted as
 * valueChanged.
 */
#include "app/picker/COdbcDsnPickerItem.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/picker/COdbcDsnPopup.h"
#include "app/workspace/IMessageSink.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace Zentrova {
namespace {

// The popup is 60 letter widths by 12 line heights, as in the picker control.
constexpr int kPopupColumns = 60;
constexpr int kPopupRows = 12;

} // namespace

COdbcDsnPickerItem::COdbcDsnPickerItem(QString caption, const OdbcDsnPickerDsn& preset,
                                       OdbcDsnPickerDsn* target, IMessageSink& messages,
                                       OdbcDsnListSource source)
    : m_caption(std::move(caption)), m_target(target), m_messages(messages), m_model(std::move(source)),
      m_presenter(m_model)
{
    // Each failure gets its own box; the choices come from whatever did load.
    for (const auto& failure : m_model.RefreshDsns())
        m_messages.ShowMessage(failure.message, IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION);
    for (const auto& dsn : m_model.AllDsns())
        m_constraints << QString::fromStdU16String(dsn.GetDisplayText());
    m_presenter.AttachView(this);
    // Attached before the preset is set, so the presenter can report the preset to this view.
    m_presenter.SetSelectedDsn(preset);
}

COdbcDsnPickerItem::~COdbcDsnPickerItem()
{
    m_presenter.AttachView(nullptr);
}

void COdbcDsnPickerItem::OnValueEdited(const QString& typed)
{
    if (!typed.isEmpty())
        m_presenter.FilterByPrefix(typed.toStdU16String());
}

void COdbcDsnPickerItem::OnInplaceButtonDown(QWidget* valueArea, QWidget* inplaceButton)
{
    if (m_popup) {
        ClosePopup();
        return;
    }
    try {
        OpenPopup(valueArea, inplaceButton);
    } catch (const std::exception& error) {
        // Clears m_popup in case the exception came after it was set.
        m_popup.reset();
        m_messages.ShowMessage(u"Caught an exception while trying to create ODBC DSN popup window.\n\n" +
                                   Utf8ToWideLenient(error.what()),
                               IMessageSink::MB_OK);
    }
}

void COdbcDsnPickerItem::OpenPopup(QWidget* valueArea, QWidget* inplaceButton)
{
    // The popup is placed against the value area's global rectangle and uses its font.
    const QRect below(valueArea->mapToGlobal(QPoint(0, 0)), valueArea->size());
    const QFont font = valueArea->font();
    const QFontMetrics metrics(font);
    auto popup = std::make_unique<COdbcDsnPopup>();
    if (!popup->Create(
            QSize(kPopupColumns * metrics.horizontalAdvance(QLatin1Char('A')), kPopupRows * metrics.height()),
            below, valueArea, font))
        throw std::runtime_error("the popup window could not be created");
    // Only a press on the in-place button keeps the popup open; the window argument is not used.
    popup->SetClickOutsidePredicate([inplaceButton](QWidget*, const QPoint& globalPos) {
        return QApplication::widgetAt(globalPos) != inplaceButton;
    });
    const COdbcDsnPopup* identity = popup.get();
    connect(
        popup.get(), &COdbcDsnPopup::selEndOk, this, [this, identity] { OnPopupEnd(identity, true); },
        Qt::QueuedConnection);
    connect(
        popup.get(), &COdbcDsnPopup::selEndCancel, this, [this, identity] { OnPopupEnd(identity, false); },
        Qt::QueuedConnection);
    m_popup = std::move(popup);
    m_presenter.ShowDsnLists();
    if (const auto& selection = m_model.GetSelection())
        m_popup->PresetSelection(*selection);
}

void COdbcDsnPickerItem::OnPopupEnd(const COdbcDsnPopup* popup, bool chosen)
{
    if (!m_popup || m_popup.get() != popup)
        return;
    // A choice only changes the selection. editEnded is emitted only when the popup ends without a
    // chosen data source.
    if (chosen && m_popup->ChosenDsn()) {
        m_presenter.SetSelectedDsn(OdbcDsnPickerDsn(*m_popup->ChosenDsn()));
        ClosePopup();
        return;
    }
    ClosePopup();
    emit editEnded();
}

void COdbcDsnPickerItem::ClosePopup()
{
    // Released first, so m_popup is null before hiding. deleteLater is used because the popup may
    // still be inside its own handler.
    COdbcDsnPopup* popup = m_popup.release();
    if (!popup)
        return;
    popup->blockSignals(true);
    popup->hide();
    popup->deleteLater();
}

void COdbcDsnPickerItem::SetValue(const OdbcDsnPickerDsn& dsn)
{
    // An empty name gives an empty value, but the target still receives the whole data source.
    m_value = dsn.name.empty() ? QString() : QString::fromStdU16String(dsn.GetDisplayText());
    if (m_target)
        *m_target = dsn;
    emit valueChanged(m_value);
}

void COdbcDsnPickerItem::Show32BitDsns(const OdbcDsnSet& dsns,
                                       const std::optional<OdbcDsnPickerDsn>& selection)
{
    if (m_popup)
        m_popup->ShowDsns(OdbcDsnListKind::Bits32, dsns, selection);
}

void COdbcDsnPickerItem::Show64BitDsns(const OdbcDsnSet& dsns,
                                       const std::optional<OdbcDsnPickerDsn>& selection)
{
    if (m_popup)
        m_popup->ShowDsns(OdbcDsnListKind::Bits64, dsns, selection);
}

void COdbcDsnPickerItem::ShowAllDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection)
{
    if (m_popup)
        m_popup->ShowDsns(OdbcDsnListKind::All, dsns, selection);
}

void COdbcDsnPickerItem::ShowSelectedDsn(const OdbcDsnPickerDsn& dsn)
{
    SetValue(dsn);
}

void COdbcDsnPickerItem::ShowMatchingDsns(const std::u16string&, const std::vector<OdbcDsnPickerDsn>& matches)
{
    // Completion takes the first match and ignores the typed text. With no matches the value
    // stays.
    if (!matches.empty())
        SetValue(matches.front());
}

} // namespace Zentrova
