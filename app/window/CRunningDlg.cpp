/*
 * A modeless "Abort Query" dialog: a centred label whose text the window sets while a statement
 * runs, and a button whose click is passed on as the AbortQuery signal.
 */
#include "app/window/CRunningDlg.h"

#include "app/workspace/Resource.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CRunningDlg::CRunningDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_text(new QLabel(this)),
      m_abort(new QPushButton(QStringLiteral("Abort Query"), this))
{
    setObjectName(QStringLiteral("RunningDialog"));
    setModal(false);
    // The object names carry the resource ids as decimal text, so the label and button can be
    // found by those ids.
    m_text->setObjectName(QString::number(IDC_RUNNING_TEXT));
    m_text->setMinimumWidth(200);
    m_text->setAlignment(Qt::AlignCenter);
    m_abort->setObjectName(QString::number(ID_ABORT_QUERY));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_abort, 0, Qt::AlignCenter);
    connect(m_abort, &QPushButton::clicked, this, &CRunningDlg::AbortQuery);
}

void CRunningDlg::SetText(const QString& text)
{
    m_text->setText(text);
}

QString CRunningDlg::Text() const
{
    return m_text->text();
}
