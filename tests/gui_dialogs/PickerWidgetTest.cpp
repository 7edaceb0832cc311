/*
 * Exercises the DSN picker control, its popup with 64-bit, 32-bit and combined tabs, and the
 * property-grid item that opens the same popup. Most tests run the control inside PickerHost, a
 * shown window with a second line edit, fed by FixedSource so that row order and completion are
 * fixed. One test uses the dispatcher source against the real ODBC configuration. Selection
 * changes reach the owner through a callback that runs only after the key handler returns, so
 * tests call Settle before reading what the host recorded. Popup is null again once the popup
 * closes, which is why Popup and List are looked up afresh after each open.
 */
#include "app/picker/COdbcDsnDropButton.h"
#include "app/picker/COdbcDsnEdit.h"
#include "app/picker/COdbcDsnListCtrl.h"
#include "app/picker/COdbcDsnPickerCtrl.h"
#include "app/picker/COdbcDsnPickerItem.h"
#include "app/picker/COdbcDsnPopup.h"
#include "app/picker/COdbcDsnTabButton.h"
#include "tests/support/OdbcConfig.h"
#include "tests/workspace/RecordingMessageSink.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Zentrova;
using Dorvex::Test::OdbcConfig;

namespace {

constexpr auto k32 = Architecture::Bits32;
constexpr auto k64 = Architecture::Bits64;

// 64-bit Sales, Stock and Zeta; 32-bit Legacy and Sales.
OdbcDsnListSource FixedSource()
{
    // Called once per architecture, the source returns name/driver pairs in no particular order.
    // The lists show them sorted, e.g. Sales, Stock, Zeta. "Sales" exists in both architectures,
    // so its two display texts differ only in the bit suffix.
    return [](Architecture architecture) {
        using List = std::vector<std::pair<std::u16string, std::u16string>>;
        if (architecture == k32)
            return List{{u"Sales", u"Old Driver"}, {u"Legacy", u"Old Driver"}};
        return List{{u"Zeta", u"Z Driver"}, {u"Stock", u"S Driver"}, {u"Sales", u"S Driver"}};
    };
}

// Two passes are needed because handlers run in the first pass can post more events, such as the
// deferred selection callback or a posted popup open, and the second pass delivers those.
void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A dialog-like window with a picker and a line edit above it; records the owner callback.
class PickerHost
{
public:
    explicit PickerHost(OdbcDsnListSource source = FixedSource()) : picker(std::move(source))
    {
        window.resize(400, 120);
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("other"));
        other->setGeometry(10, 10, 200, 24);
        // EXPECT rather than ASSERT, because a failure must be recorded from inside a constructor,
        // where ASSERT cannot return early.
        EXPECT_TRUE(picker.Create(QRect(10, 50, 300, 24), &window, 1035));
        picker.SetSelectionCallback([this](const std::optional<OdbcDsnPickerDsn>& dsn) {
            reported.push_back(dsn ? dsn->GetDisplayText() : u"<none>");
        });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        picker.setFocus();
        Settle();
    }

    // These lookups dereference without a check, so they rely on Create having built children with
    // these object names.
    QLineEdit& Edit() { return *picker.findChild<QLineEdit*>(QStringLiteral("dsnEdit")); }
    QWidget& DropButton() { return *picker.findChild<QWidget*>(QStringLiteral("dsnDropButton")); }
    COdbcDsnPopup* Popup() { return picker.Popup(); }
    // A list's object name is "dsnList" followed by "64", "32" or "All". The lookup returns null
    // while there is no popup.
    COdbcDsnListCtrl* List(const char* name)
    {
        return Popup() ? Popup()->findChild<COdbcDsnListCtrl*>(QLatin1String("dsnList") + QLatin1String(name))
                       : nullptr;
    }
    std::u16string EditText() { return Edit().text().toStdU16String(); }
    std::u16string Selected()
    {
        return picker.Selection() ? picker.Selection()->GetDisplayText() : u"<none>";
    }

    // A press through the popup's window, as a click elsewhere on the screen arrives.
    void PressThroughPopup(QWidget& target)
    {
        // While the popup is open it receives presses made anywhere on the screen. The target's
        // global centre is mapped into popup coordinates, so the popup sees a press outside itself
        // at the target's position.
        QWindow* popupWindow = Popup()->windowHandle();
        const QPoint global = target.mapToGlobal(target.rect().center());
        QTest::mouseClick(popupWindow, Qt::LeftButton, {}, popupWindow->mapFromGlobal(global));
        Settle();
    }

    QWidget window;
    QLineEdit* other = nullptr;
    COdbcDsnPickerCtrl picker;
    std::vector<std::u16string> reported;
};

// Joins each top-level row's column texts with '|', e.g. "Sales|S Driver". A null list yields no
// rows.
std::vector<std::u16string> Rows(COdbcDsnListCtrl* list)
{
    std::vector<std::u16string> rows;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        std::u16string row;
        for (int column = 0; column < list->columnCount(); ++column)
            row += (column ? u"|" : u"") + list->topLevelItem(i)->text(column).toStdU16String();
        rows.push_back(row);
    }
    return rows;
}

TEST(DsnPicker, ListsTheFixturesDataSourcesAndTheEmpty32BitTab)
{
    OdbcConfig& config = OdbcConfig::Instance();
    config.AddSqliteDsn("GuiPickerFirst", config.DataDirectory() / "picker-first.db");
    config.AddSqliteDsn("GuiPickerSecond", config.DataDirectory() / "picker-second.db");
    // The real configuration may hold other DSNs, so rows are looked up with find instead of being
    // compared as a whole.
    PickerHost host(MakeDispatcherDsnSource());
    // F4 opens the popup synchronously and on the 64-bit tab.
    QTest::keyClick(&host.Edit(), Qt::Key_F4);
    ASSERT_TRUE(host.Popup());
    EXPECT_TRUE(host.Popup()->isVisible());
    EXPECT_EQ(host.Popup()->ActiveTab(), OdbcDsnListKind::Bits64);
    EXPECT_TRUE(host.List("64")->isVisible());

    const auto rows64 = Rows(host.List("64"));
    for (const std::u16string expected : {u"GuiPickerFirst|SQLite3", u"GuiPickerSecond|SQLite3"})
        EXPECT_NE(std::find(rows64.begin(), rows64.end(), expected), rows64.end())
            << testing::PrintToString(expected);
    EXPECT_EQ(host.List("64")->headerItem()->text(0), QStringLiteral("64-bit DSN"));

    // The test expects the 32-bit list to be empty and to carry a placeholder text instead of
    // rows.
    EXPECT_EQ(host.List("32")->topLevelItemCount(), 0);
    EXPECT_EQ(host.List("32")->EmptyText(), QStringLiteral("There are no 32-bit DSNs available."));
    QTest::mouseClick(host.Popup()->findChild<COdbcDsnTabButton*>(QStringLiteral("dsnTab32")),
                      Qt::LeftButton);
    EXPECT_TRUE(host.List("32")->isVisible());
    EXPECT_FALSE(host.List("64")->isVisible());
    EXPECT_EQ(host.Popup()->ActiveTab(), OdbcDsnListKind::Bits32);

    // The All list has an architecture column between the name and the driver, e.g.
    // "GuiPickerFirst|64|SQLite3".
    const auto all = Rows(host.List("All"));
    EXPECT_NE(std::find(all.begin(), all.end(), u"GuiPickerFirst|64|SQLite3"), all.end());
    EXPECT_EQ(host.List("All")->headerItem()->text(1), QStringLiteral("Arch"));
}

TEST(DsnPicker, TypedPrefixCompletesAndBackspaceDoesNot)
{
    PickerHost host;
    // "sa" completes, ignoring case, to the first match in All order, Sales (64-bit). The added
    // tail stays selected, so further typing replaces it.
    QTest::keyClicks(&host.Edit(), QStringLiteral("sa"));
    EXPECT_EQ(host.EditText(), u"Sales (64-bit)");
    EXPECT_EQ(host.Edit().selectedText(), QStringLiteral("les (64-bit)"));
    EXPECT_EQ(host.Selected(), u"Sales (64-bit)");
    EXPECT_TRUE(host.reported.empty()) << "the owner hears of it after the key's handler returns";
    Settle();
    ASSERT_FALSE(host.reported.empty());
    EXPECT_EQ(host.reported.back(), u"Sales (64-bit)");

    // Backspace removes the selected tail and leaves "Sa". That deletion does not start a new
    // completion.
    QTest::keyClick(&host.Edit(), Qt::Key_Backspace);
    EXPECT_EQ(host.EditText(), u"Sa") << "the completion is removed and not completed again";
    // Typing "les (3" narrows the match to the 32-bit Sales and leaves "2-bit)" selected.
    QTest::keyClicks(&host.Edit(), QStringLiteral("les (3"));
    EXPECT_EQ(host.EditText(), u"Sales (32-bit)");
    EXPECT_EQ(host.Edit().selectedText(), QStringLiteral("2-bit)"));
    EXPECT_EQ(host.Selected(), u"Sales (32-bit)");

    // Ctrl+A selects everything, so "x" replaces it. Text that matches nothing stays as typed and
    // leaves the previous selection in place.
    QTest::keyClick(&host.Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&host.Edit(), QStringLiteral("x"));
    EXPECT_EQ(host.EditText(), u"x");
    EXPECT_EQ(host.Selected(), u"Sales (32-bit)") << "no match keeps the selection";
}

TEST(DsnPicker, NavigationKeysMoveThroughTheAllList)
{
    PickerHost host;
    // Each step gives a key and the entry expected afterwards in All order: Sales, Stock, Zeta
    // (64-bit), then Legacy, Sales (32-bit). Down with nothing selected takes the first entry, Up
    // on the first and Down on the last stay put, Home and End jump to the ends, and PageDown and
    // PageUp land on the ends here.
    const struct
    {
        Qt::Key key;
        const char16_t* selected;
    } steps[] = {
        {Qt::Key_Down, u"Sales (64-bit)"},     {Qt::Key_Down, u"Stock (64-bit)"},
        {Qt::Key_Up, u"Sales (64-bit)"},       {Qt::Key_Up, u"Sales (64-bit)"},
        {Qt::Key_End, u"Sales (32-bit)"},      {Qt::Key_Down, u"Sales (32-bit)"},
        {Qt::Key_Up, u"Legacy (32-bit)"},      {Qt::Key_Home, u"Sales (64-bit)"},
        {Qt::Key_PageDown, u"Sales (32-bit)"}, {Qt::Key_PageUp, u"Sales (64-bit)"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(step.selected)));
        QTest::keyClick(&host.Edit(), step.key);
        EXPECT_EQ(host.Selected(), step.selected);
        // Every move writes the whole display text into the edit and selects all of it.
        EXPECT_EQ(host.EditText(), step.selected);
        EXPECT_EQ(host.Edit().selectedText().toStdU16String(), step.selected);
    }
    // The deferred callbacks run after the loop, and the last one reports the final entry.
    Settle();
    EXPECT_EQ(host.reported.back(), u"Sales (64-bit)");
}

TEST(DsnPicker, MouseChoosesARowOfTheOpenPopup)
{
    PickerHost host;
    // The drop button's click is posted, so the popup only exists after Settle.
    QTest::mouseClick(&host.DropButton(), Qt::LeftButton);
    EXPECT_FALSE(host.Popup()) << "the drop button's click is posted";
    Settle();
    ASSERT_TRUE(host.Popup());
    EXPECT_TRUE(host.Edit().hasFocus() || host.Popup()->isVisible());
    COdbcDsnListCtrl* list = host.List("64");
    ASSERT_EQ(Rows(list),
              (std::vector<std::u16string>{u"Sales|S Driver", u"Stock|S Driver", u"Zeta|Z Driver"}));
    // Clicking the centre of the second row chooses Stock, closes the popup and reports the choice
    // to the owner.
    const QRect stock = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, stock.center());
    Settle();
    EXPECT_FALSE(host.Popup());
    EXPECT_EQ(host.Selected(), u"Stock (64-bit)");
    EXPECT_EQ(host.EditText(), u"Stock (64-bit)");
    ASSERT_FALSE(host.reported.empty());
    EXPECT_EQ(host.reported.back(), u"Stock (64-bit)");

    // A click below the rows finds the last row hovered; with none selected it cancels.
    QTest::keyClick(&host.Edit(), Qt::Key_Down, Qt::AltModifier);
    Settle();
    ASSERT_TRUE(host.Popup());
    list = host.List("64");
    // Reopening marks the current selection's row as the list's current item.
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("Stock")) << "the selection's row is marked";
    list->clearSelection();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    Settle();
    EXPECT_FALSE(host.Popup());
    EXPECT_EQ(host.Selected(), u"Stock (64-bit)");
}

TEST(DsnPicker, PopupKeysChooseOrCancel)
{
    PickerHost host;
    // The presenter sets the selection directly, without any key handling, and the popup opens on
    // that entry's tab.
    host.picker.Presenter().SetSelectedDsn({u"Legacy", u"", k32});
    QTest::keyClick(&host.Edit(), Qt::Key_F4);
    ASSERT_TRUE(host.Popup());
    EXPECT_EQ(host.Popup()->ActiveTab(), OdbcDsnListKind::Bits32) << "opens on the selection's tab";
    COdbcDsnListCtrl* list = host.List("32");
    EXPECT_EQ(QApplication::focusWidget(), list) << "the popup takes the keyboard focus";
    ASSERT_TRUE(list->currentItem());
    EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("Legacy"));
    EXPECT_TRUE(list->currentItem()->isSelected());

    // Down moves the current row, but Escape discards the move.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(host.Popup());
    EXPECT_EQ(host.Selected(), u"Legacy (32-bit)") << "Escape chooses nothing";

    QTest::keyClick(&host.Edit(), Qt::Key_F4);
    list = host.List("32");
    QTest::keyClick(list, Qt::Key_Down);
    // Return takes the row after Legacy in the 32-bit list, which is Sales.
    QTest::keyClick(list, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(host.Popup());
    EXPECT_EQ(host.Selected(), u"Sales (32-bit)");

    QTest::keyClick(&host.Edit(), Qt::Key_F4);
    QTest::mouseClick(host.Popup()->findChild<COdbcDsnTabButton*>(QStringLiteral("dsnTabAll")),
                      Qt::LeftButton);
    list = host.List("All");
    // The All list puts the 64-bit rows before the 32-bit ones.
    EXPECT_EQ(Rows(list).front(), u"Sales|64|S Driver") << "64-bit rows first";
    // Row 2 of the All list is Zeta, the third 64-bit row. F4 inside the list chooses it, just as
    // Return does.
    list->setCurrentItem(list->topLevelItem(2));
    QTest::keyClick(list, Qt::Key_F4);
    Settle();
    EXPECT_EQ(host.Selected(), u"Zeta (64-bit)");
}

TEST(DsnPicker, ClicksOutsideCloseTheDropButtonTogglesOnce)
{
    PickerHost host;
    QTest::mouseClick(&host.DropButton(), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(host.Popup());
    // The press reaches the drop button through the popup and closes the popup. The same press
    // must not reopen it, which the second Settle confirms.
    host.PressThroughPopup(host.DropButton());
    EXPECT_FALSE(host.Popup()) << "the drop button closes the open popup and does not reopen it";
    Settle();
    EXPECT_FALSE(host.Popup());

    QTest::keyClick(&host.Edit(), Qt::Key_F4);
    ASSERT_TRUE(host.Popup());
    // A press on the other edit closes the popup without choosing anything, so no selection was
    // ever made.
    host.PressThroughPopup(*host.other);
    EXPECT_FALSE(host.Popup()) << "another control of the window closes it";
    EXPECT_EQ(host.Selected(), u"<none>");
}

TEST(DsnPicker, OpensAboveTheControlNearTheBottomOfTheScreen)
{
    PickerHost host;
    const QRect work = host.window.screen()->availableGeometry();
    // Places the control within 120 pixels of the work area's bottom, leaving too little room
    // below it for the popup.
    host.window.move(work.left() + 20, work.bottom() - 100);
    Settle();
    const QRect control(host.picker.mapToGlobal(QPoint(0, 0)), host.picker.size());
    ASSERT_GT(control.bottom(), work.bottom() - 120);
    QTest::keyClick(&host.Edit(), Qt::Key_F4);
    ASSERT_TRUE(host.Popup());
    const QRect popup = host.Popup()->geometry();
    // The popup's bottom meets the control's top, and their left edges line up.
    EXPECT_EQ(popup.top() + popup.height(), control.top());
    EXPECT_EQ(popup.left(), control.left());
    const QFontMetrics metrics(host.window.font());
    // The popup is sized in font units: 60 widths of 'A' by 12 line heights. For example, a
    // 7-pixel 'A' and 16-pixel lines give 420 by 192.
    EXPECT_EQ(popup.width(), 60 * metrics.horizontalAdvance(QLatin1Char('A')));
    EXPECT_EQ(popup.height(), 12 * metrics.height());

    QTest::keyClick(host.List("64"), Qt::Key_Escape);
    Settle();
    host.window.move(work.left() + 20, work.top() + 20);
    Settle();
    QTest::keyClick(&host.Edit(), Qt::Key_F4);
    ASSERT_TRUE(host.Popup());
    // With room below the control, the popup's top equals the control's bottom edge in global
    // coordinates.
    EXPECT_EQ(host.Popup()->geometry().top(), host.picker.mapToGlobal(QPoint(0, host.picker.height())).y());
}

TEST(DsnPicker, DisablingAndClearing)
{
    PickerHost host;
    // The first colour is the enabled background and the second the disabled one. Disabling the
    // picker disables its edit and drop button and switches the edit to the second colour.
    host.picker.SetColors(QColor(255, 255, 255), QColor(231, 231, 214));
    host.picker.Presenter().SetSelectedDsn({u"Zeta", u"", k64});
    host.picker.setEnabled(false);
    EXPECT_FALSE(host.Edit().isEnabled());
    EXPECT_FALSE(host.DropButton().isEnabled());
    EXPECT_EQ(host.Edit().palette().color(QPalette::Disabled, QPalette::Base), QColor(231, 231, 214));
    EXPECT_EQ(host.Edit().palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 255));
    host.picker.setEnabled(true);

    host.reported.clear();
    host.picker.Presenter().ClearSelectedDsn();
    EXPECT_EQ(host.EditText(), u"");
    Settle();
    ASSERT_FALSE(host.reported.empty());
    EXPECT_EQ(host.reported.back(), u"<none>");
}

TEST(DsnPicker, AFailedListIsReportedAndTheOtherStillShown)
{
    Dorvex::Test::RecordingMessageSink sink;
    QWidget window;
    // The 32-bit listing throws. Because a sink is passed, the failure is reported as a message
    // during Create instead of escaping from it.
    COdbcDsnPickerCtrl picker(
        [](Architecture architecture) {
            if (architecture == k32)
                throw std::runtime_error("bridge server not started");
            return std::vector<std::pair<std::u16string, std::u16string>>{{u"Sales", u"S Driver"}};
        },
        &sink);
    ASSERT_TRUE(picker.Create(QRect(0, 0, 200, 24), &window, 1025));
    // The message puts the exception's text after a blank line, and the 64-bit list still loads.
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text,
              u"The 32-bit data sources could not be listed.\n\nbridge server not started");
    picker.Presenter().SelectFirst();
    ASSERT_TRUE(picker.Selection());
    EXPECT_EQ(picker.Selection()->GetDisplayText(), u"Sales (64-bit)");
}

TEST(DsnPickerItem, ValueChoicesAndPopup)
{
    Dorvex::Test::RecordingMessageSink sink;
    OdbcDsnPickerDsn target;
    // The item writes its initial value into target straight away, so target holds Zeta before any
    // edit.
    COdbcDsnPickerItem item(QStringLiteral("Data source"), {u"Zeta", u"", k64}, &target, sink, FixedSource());
    EXPECT_EQ(item.Value(), QStringLiteral("Zeta (64-bit)"));
    EXPECT_EQ(target.name, u"Zeta");
    // The constraints are every display text in All order: the 64-bit names sorted, then the
    // 32-bit ones.
    EXPECT_EQ(item.Constraints(),
              (QStringList{QStringLiteral("Sales (64-bit)"), QStringLiteral("Stock (64-bit)"),
                           QStringLiteral("Zeta (64-bit)"), QStringLiteral("Legacy (32-bit)"),
                           QStringLiteral("Sales (32-bit)")}));
    // The edited text "le" completes just as typing does, and the target's fields follow the
    // completed entry.
    item.OnValueEdited(QStringLiteral("le"));
    EXPECT_EQ(item.Value(), QStringLiteral("Legacy (32-bit)"));
    EXPECT_EQ(target.architecture, k32);

    QWidget window;
    window.resize(400, 100);
    QLineEdit value(&window);
    value.setGeometry(10, 10, 200, 24);
    QPushButton button(&window);
    button.setGeometry(210, 10, 24, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Pressing the in-place button opens the popup next to the value edit, on the tab of the
    // current value, which is 32-bit after the edit above.
    item.OnInplaceButtonDown(&value, &button);
    ASSERT_TRUE(item.Popup());
    EXPECT_EQ(item.Popup()->ActiveTab(), OdbcDsnListKind::Bits32);
    auto* list = item.Popup()->findChild<COdbcDsnListCtrl*>(QStringLiteral("dsnList32"));
    // Row 1 of the 32-bit list is Sales, because Legacy sorts before it.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(item.Popup());
    EXPECT_EQ(item.Value(), QStringLiteral("Sales (32-bit)"));
    EXPECT_EQ(target.name, u"Sales");

    // Escape closes the popup without changing the value and emits editEnded exactly once.
    QSignalSpy ended(&item, &COdbcDsnPickerItem::editEnded);
    item.OnInplaceButtonDown(&value, &button);
    ASSERT_TRUE(item.Popup());
    QTest::keyClick(item.Popup()->findChild<COdbcDsnListCtrl*>(QStringLiteral("dsnList32")), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(item.Popup());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(item.Value(), QStringLiteral("Sales (32-bit)"));
    EXPECT_TRUE(sink.messages.empty());
}

} // namespace
