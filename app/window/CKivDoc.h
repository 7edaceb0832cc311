#pragma once

#include "CommonNonMfcLib/Architecture.h"

#include <QObject>
#include <QString>

#include <string>

// The document of a connection window: the script's title, path and modified flag, the
// connection's title parts and status-pane texts, and the busy and session-list flags.
class CKivDoc : public QObject
{
    Q_OBJECT

public:
    explicit CKivDoc(QObject* parent = nullptr);

    // A new document's title: data-source text + "_" + architecture + "bit_" + user.
    void OnNewDocument();
    // After connecting: the data-source text, followed by " [" + user + "]" unless the user is empty.
    void UpdateTitle();

    QString Title() const { return m_title; }
    void SetTitle(const QString& title);
    QString PathName() const { return m_pathName; }
    void SetPathName(const QString& path) { m_pathName = path; }
    bool IsModified() const noexcept { return m_bModified; }
    void SetModifiedFlag(bool modified) { m_bModified = modified; }

    // The busy flag ("Running..." in the status bar).
    bool IsBusy() const noexcept { return m_bBusy; }
    void SetBusy(bool busy);

    // Status panes 101, 102 and 103.
    QString RunStateText() const;
    QString UserPaneText() const { return QString::fromStdU16String(m_strUserPaneText); }
    QString OdbcPaneText() const { return QString::fromStdU16String(m_strOdbcPaneText); }

    // Set by the connect routine.
    void SetConnectionTexts(const std::u16string& user, const std::u16string& dataSourceText);

    std::u16string m_strUser;
    std::u16string m_strDataSourceText;
    Zentrova::Architecture m_architecture = Zentrova::Architecture::Bits32;
    std::u16string m_strUserPaneText;
    std::u16string m_strOdbcPaneText;
    bool m_bSessionList = false;

signals:
    // The title or a status-pane text changed.
    void Changed();

private:
    QString m_title;
    QString m_pathName;
    bool m_bModified = false;
    bool m_bBusy = false;
};
