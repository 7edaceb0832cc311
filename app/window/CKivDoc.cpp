/*
 * Holds a connection window's title and status texts, and emits Changed whenever a value that a
 * view shows is set.
 */
#include "app/window/CKivDoc.h"

CKivDoc::CKivDoc(QObject* parent) : QObject(parent) {}

void CKivDoc::OnNewDocument()
{
    SetTitle(QString::fromStdU16String(
        m_strDataSourceText + u"_" + Zentrova::ArchitectureToWString(m_architecture) + u"bit_" + m_strUser));
}

void CKivDoc::UpdateTitle()
{
    std::u16string title = m_strDataSourceText;
    // For example, data source Sales and user u1 give "Sales [u1]"; an empty user gives "Sales".
    if (!m_strUser.empty())
        title += u" [" + m_strUser + u"]";
    SetTitle(QString::fromStdU16String(title));
}

void CKivDoc::SetTitle(const QString& title)
{
    m_title = title;
    emit Changed();
}

void CKivDoc::SetBusy(bool busy)
{
    // Unlike SetTitle, Changed is emitted only when the flag really changes.
    if (m_bBusy == busy)
        return;
    m_bBusy = busy;
    emit Changed();
}

QString CKivDoc::RunStateText() const
{
    return m_bBusy ? QStringLiteral("Running...") : QStringLiteral("Idle");
}

void CKivDoc::SetConnectionTexts(const std::u16string& user, const std::u16string& dataSourceText)
{
    m_strUser = user;
    m_strDataSourceText = dataSourceText;
    m_strUserPaneText = u"User Id: " + user;
    m_strOdbcPaneText = u"Odbc: " + dataSourceText;
    emit Changed();
}
