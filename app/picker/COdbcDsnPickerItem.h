#pragma once

#include "app/shell/IOdbcDsnPickerView.h"
#include "app/shell/OdbcDsnDispatcherSource.h"
#include "app/shell/OdbcDsnPickerModel.h"
#include "app/shell/OdbcDsnPickerPresenter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace Zentrova {

class COdbcDsnPopup;
class IMessageSink;

// A data source as one item of a property list: a caption, a value (the selection's display
// text) that completes typed text, the display texts of every data source as its choices, and
// an in-place button that opens the picker's popup below the value. Each shown selection is
// also copied into the caller's record. The program itself does not use it.
class COdbcDsnPickerItem : public QObject, public IOdbcDsnPickerView
{
    Q_OBJECT

public:
    // The record and the sink must outlive the item.
    COdbcDsnPickerItem(QString caption, const OdbcDsnPickerDsn& preset, OdbcDsnPickerDsn* target,
                       IMessageSink& messages, OdbcDsnListSource source = MakeDispatcherDsnSource());
    ~COdbcDsnPickerItem() override;

    const QString& Caption() const noexcept { return m_caption; }
    const QString& Value() const noexcept { return m_value; }
    const QStringList& Constraints() const noexcept { return m_constraints; }
    const std::optional<OdbcDsnPickerDsn>& Selection() const noexcept { return m_model.GetSelection(); }

    // The value typed into the item's edit: completed to the first matching data source.
    void OnValueEdited(const QString& typed);

    // Opens the popup below the value area; the in-place button keeps it open while the mouse
    // is over it. A failure to build the popup is shown in a message box.
    void OnInplaceButtonDown(QWidget* valueArea, QWidget* inplaceButton);
    COdbcDsnPopup* Popup() const noexcept { return m_popup.get(); }

    // IOdbcDsnPickerView.
    void Show32BitDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) override;
    void Show64BitDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) override;
    void ShowAllDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) override;
    void ShowSelectedDsn(const OdbcDsnPickerDsn& dsn) override;
    void ShowMatchingDsns(const std::u16string& typedText,
                          const std::vector<OdbcDsnPickerDsn>& matches) override;

signals:
    void valueChanged(const QString& value);
    // The popup closed without a choice: the item's edit ends.
    void editEnded();

private:
    void OpenPopup(QWidget* valueArea, QWidget* inplaceButton);
    void OnPopupEnd(const COdbcDsnPopup* popup, bool chosen);
    void ClosePopup();
    void SetValue(const OdbcDsnPickerDsn& dsn);

    QString m_caption;
    OdbcDsnPickerDsn* m_target;
    IMessageSink& m_messages;
    OdbcDsnPickerModel m_model;
    OdbcDsnPickerPresenter m_presenter;
    QString m_value;
    QStringList m_constraints;
    std::unique_ptr<COdbcDsnPopup> m_popup;
};

} // namespace Zentrova
