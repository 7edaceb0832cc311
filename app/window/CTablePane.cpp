/*
 * Builds the table browser pane: a toolbar of four refresh buttons above the table tree, in a
 * vertical layout with no margins or spacing. No button runs a command itself; each emits
 * RefreshTables with its refresh kind, so the pane's owner decides what the refresh does. The
 * toolbar widget is created either way, and the toolbar flag only decides whether it is laid out
 * or kept hidden.
 */
#include "app/window/CTablePane.h"

#include "app/services/CKivImages.h"
#include "app/window/CTableView.h"
#include "app/workspace/Resource.h"

#include <QToolBar>

#include <QVBoxLayout>
#include <tuple>

CTablePane::CTablePane(const FontSetting& font, bool toolbar, ITableBrowserHost& host, QWidget* parent)
    : QWidget(parent), m_bToolbarShown(toolbar), m_bToolbarLayout(toolbar), m_toolBar(new QToolBar(this)),
      m_tree(new CTableView(host, this))
{
    m_toolBar->setObjectName(QStringLiteral("TableToolBar"));
    m_toolBar->setIconSize({16, 16});
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Command, refresh kind and the tree bitmap its button shows.
    const std::tuple<int, int, int> buttons[] = {{ID_REFRESH_TABLES_ONLY, 1, 142},
                                                 {ID_REFRESH_TABLES_AND_COLUMNS, 4, 144},
                                                 {ID_REFRESH_MY_TABLES_ONLY, 2, 141},
                                                 {ID_REFRESH_MY_TABLES_AND_COLUMNS, 3, 137}};
    for (auto [id, kind, bitmap] : buttons) {
        const CommandResource* resource = FindCommandResource(id);
        // The button text is the command's resource text, or the bare command number when the
        // command has no resource entry.
        QString text = resource
                           ? QString::fromUtf8(resource->text.data(), static_cast<int>(resource->text.size()))
                           : QString::number(id);
        // Removes the "&" mnemonic markers, which a tooltip or icon-only button would otherwise
        // show literally.
        text.remove(QLatin1Char('&'));
        const QIcon icon = CKivImages::CommandIcon(id);
        // The command's own icon wins, and the tree bitmap listed for the button is used only when
        // the command has none.
        QAction* action = m_toolBar->addAction(icon.isNull() ? CKivImages::BitmapIcon(bitmap) : icon, text);
        action->setData(id);
        // The init-capture copies the structured binding, which a C++17 lambda cannot capture
        // directly.
        connect(action, &QAction::triggered, this, [this, kind = kind] { emit RefreshTables(kind); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // When the flag is off the toolbar is hidden rather than deleted, so ToolBar() still returns a
    // live widget.
    if (m_bToolbarLayout)
        layout->addWidget(m_toolBar);
    else
        m_toolBar->hide();
    // Stretch factor 1 gives the tree all the height the toolbar leaves.
    layout->addWidget(m_tree, 1);
    SetTreeFont(font);
}

void CTablePane::SetTreeFont(const FontSetting& font)
{
    m_tree->setFont(FontFromSetting(font));
}
