/*
 * Shows a statement in an editable, unwrapped text box beside a column of OK, Cancel and Copy
 * buttons. Text returns the box's current contents, so edits made in the dialog can be read after
 * it closes. OK and Cancel are named "1" and "2", and the dialog, box and Copy button take their
 * resource numbers as object names.
 */
#include "app/window/CViewSql.h"

#include "app/workspace/Resource.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CViewSql::CViewSql(const QString& text, QWidget* parent)
    : QDialog(parent), m_edit(new QPlainTextEdit(text, this))
{
    setObjectName(QString::number(IDD_VIEW_SQL));
    setWindowTitle(QStringLiteral("Last executed SQL statement"));
    resize(660, 350);
    m_edit->setObjectName(QString::number(IDC_VIEW_SQL_TEXT));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QString::number(IDC_VIEW_SQL_COPY));
    // Return belongs to the text box.
    for (QPushButton* button : {ok, cancel, copy})
        button->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(copy, &QPushButton::clicked, this, &CViewSql::OnCopy);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(copy);
    // The stretch keeps the buttons packed at the top of their column.
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addLayout(buttons);
}

QString CViewSql::Text() const
{
    return m_edit->toPlainText();
}

void CViewSql::OnCopy()
{
    // The whole text stays selected after the copy, and ensureCursorVisible scrolls to the cursor
    // that selectAll placed at the end.
    m_edit->selectAll();
    m_edit->ensureCursorVisible();
    m_edit->copy();
}
