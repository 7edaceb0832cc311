/*
 * Builds the large-result warning: a wrapped message above one row per choice, each a button
 * beside its explanation. Every button closes the dialog with its choice's result code.
 */
#include "app/window/CBigSqlDlg.h"

#include "app/workspace/Resource.h"
#include "app/workspace/IRunHost.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// One row of the dialog: the control id, which becomes the button's object name, its caption, the
// explanation shown beside it, and the dialog result.
struct ChoiceButton
{
    int id;
    const char* text;
    const char* explanation;
    int result;
};

// Abort and First n Rows both end the dialog with the abort result. Id 1 marks Continue, the
// default button for Enter.
constexpr ChoiceButton kButtons[] = {
    {IDC_BIG_SQL_ABORT, "Abort", "Abort the Data Set Processing", Zentrova::kLargeResultAbort},
    {1, "Continue", "Continue Processing ", Zentrova::kLargeResultContinue},
    {IDC_BIG_SQL_FIRST_ROWS, "First n Rows", "Display the Start of the Record Set",
     Zentrova::kLargeResultAbort},
    {IDC_BIG_SQL_LAST_ROWS, "Last n Rows", "Display Final Portion of Record Set",
     Zentrova::kLargeResultLastRows},
};

} // namespace

CBigSqlDlg::CBigSqlDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Large Data Set Warning"));
    auto* layout = new QGridLayout(this);
    auto* text =
        new QLabel(QStringLiteral("The Data Set you have selected has returned a large number of rows. "
                                  "Please select an option to proceed.."),
                   this);
    text->setWordWrap(true);
    layout->addWidget(text, 0, 0, 1, 2);
    int row = 1;
    for (const auto& choice : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(choice.text), this);
        button->setObjectName(QString::number(choice.id));
        button->setDefault(choice.id == 1);
        // The result is captured by value, so each button's handler keeps its own code after the
        // loop moves on.
        const int result = choice.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        layout->addWidget(button, row, 0);
        layout->addWidget(new QLabel(QString::fromLatin1(choice.explanation), this), row, 1);
        ++row;
    }
}

void CBigSqlDlg::reject()
{
    done(Zentrova::kLargeResultAbort);
}
