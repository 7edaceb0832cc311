#pragma once

#include "app/picker/COdbcDsnDropButton.h"
#include "app/picker/COdbcDsnEdit.h"
#include "app/shell/IOdbcDsnPickerView.h"
#include "app/shell/OdbcDsnDispatcherSource.h"
#include "app/shell/OdbcDsnPickerModel.h"
#include "app/shell/OdbcDsnPickerPresenter.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Zentrova {

class COdbcDsnPopup;
class IMessageSink;

// A combo-box-like picker of one ODBC data source: an edit that shows the selection's display
// text and completes typed text, a drop button, and a popup with the 32-bit, 64-bit and All
// lists. It is the view of the picker's model and presenter and reports every change of the
// selection to its owner through the selection callback, after the current handler returns.
class COdbcDsnPickerCtrl : public QWidget, public IOdbcDsnPickerView
{
    Q_OBJECT

public:
    using SelectionCallback = std::function<void(const std::optional<OdbcDsnPickerDsn>&)>;

    static constexpr int kEditId = 1000;
    static constexpr int kDropButtonId = 1001;

    // The data sources come from the source when the control is created; a failure to list
    // them is shown through the sink when there is one.
    explicit COdbcDsnPickerCtrl(OdbcDsnListSource source = MakeDispatcherDsnSource(),
                                IMessageSink* messages = nullptr);
    ~COdbcDsnPickerCtrl() override;

    // Puts the control into the parent at the rectangle, loads the data sources and shows it.
    bool Create(const QRect& rect, QWidget* parent, int id);

    // The edit's background when the control is enabled and when it is disabled.
    void SetColors(const QColor& enabled, const QColor& disabled);
    void SetSelectionCallback(SelectionCallback callback) { m_callback = std::move(callback); }

    // Presets and clears the selection (after Create).
    OdbcDsnPickerPresenter& Presenter() noexcept { return m_presenter; }
    const std::optional<OdbcDsnPickerDsn>& Selection() const noexcept { return m_model.GetSelection(); }
    // The edit's text: the selection's display text, or what was typed when it matched nothing.
    std::u16string EditText() const { return m_edit.text().toStdU16String(); }

    // The open popup, or null.
    COdbcDsnPopup* Popup() const noexcept { return m_popup.get(); }

    QSize sizeHint() const override;

    // IOdbcDsnPickerView.
    void Show32BitDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) override;
    void Show64BitDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) override;
    void ShowAllDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) override;
    void ShowSelectedDsn(const OdbcDsnPickerDsn& dsn) override;
    void ShowMatchingDsns(const std::u16string& typedText,
                          const std::vector<OdbcDsnPickerDsn>& matches) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadDsns();
    void TogglePopupWindow();
    void FreePopup();
    void OnEditChange(const QString& text);
    void OnEditFocus();
    void OnNavigate(int navigation);
    void OnDropButtonClicked();
    void OnPopupEnd(const COdbcDsnPopup* popup, bool chosen);
    void PostSelectionNotice();
    void ApplyColors();

    SelectionCallback m_callback;
    OdbcDsnPickerModel m_model;
    OdbcDsnPickerPresenter m_presenter;
    COdbcDsnEdit m_edit;
    COdbcDsnDropButton m_dropButton;
    std::unique_ptr<COdbcDsnPopup> m_popup;
    QColor m_enabledColor;
    QColor m_disabledColor;
    bool m_autocompleting = false;
    bool m_deleting = false;
    IMessageSink* m_messages;
};

} // namespace Zentrova
