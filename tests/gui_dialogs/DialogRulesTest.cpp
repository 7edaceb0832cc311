/*
 * Checks the window-free rules behind the ODBC data source popup and the logon dialog. These are
 * where the popup is placed, the texts shown for an empty list, how a list row becomes a picker
 * entry, which row counts as selected, the logon caption, profile lookup by data source, and when
 * the picker's edit text names the selection. Most cases are tables run in a loop under
 * SCOPED_TRACE, so a failure names its case.
 */
#include "app/shell/LogonRules.h"
#include "app/shell/OdbcDsnPopupRules.h"

#include <gtest/gtest.h>

using namespace Zentrova;

namespace {

constexpr auto k32 = Architecture::Bits32;
constexpr auto k64 = Architecture::Bits64;

TEST(DsnPopupRules, PlacementStaysInTheWorkArea)
{
    // The popup is 400 by 200. "above near the bottom" flips because 720 + 200 = 920 passes the
    // bottom of 800. "bottom edge exactly" stays below because 600 + 200 = 800 just fits. "shifted
    // right" clamps the left of -50 to 0. "shifted left" ends at 1000 because 800 + 400 overflows.
    const ScreenRect work{0, 0, 1000, 800};
    const struct
    {
        const char* name;
        ScreenRect control;
        ScreenRect popup;
    } cases[] = {
        {"below the control", {100, 100, 300, 120}, {100, 120, 500, 320}},
        {"shifted right", {-50, 100, 150, 120}, {0, 120, 400, 320}},
        {"shifted left", {800, 100, 1000, 120}, {600, 120, 1000, 320}},
        {"above near the bottom", {100, 700, 300, 720}, {100, 500, 500, 700}},
        {"bottom edge exactly", {100, 580, 300, 600}, {100, 600, 500, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceDsnPopup(c.control, 400, 200, work), c.popup);
    }
}

TEST(DsnPopupRules, EmptyListTextsAndRows)
{
    EXPECT_EQ(EmptyDsnListText(OdbcDsnListKind::Bits32), u"There are no 32-bit DSNs available.");
    EXPECT_EQ(EmptyDsnListText(OdbcDsnListKind::Bits64), u"There are no 64-bit DSNs available.");
    EXPECT_EQ(EmptyDsnListText(OdbcDsnListKind::All), u"There are no DSNs available.");

    // For the 32-bit and 64-bit lists the row's architecture column is empty, and the list kind
    // decides. For the combined list a text starting with "32" gives 32-bit, and anything else,
    // even "3", gives 64-bit.
    const struct
    {
        OdbcDsnListKind kind;
        std::u16string arch;
        Architecture expected;
    } rows[] = {{OdbcDsnListKind::Bits32, u"", k32},    {OdbcDsnListKind::Bits64, u"", k64},
                {OdbcDsnListKind::All, u"32", k32},     {OdbcDsnListKind::All, u"64", k64},
                {OdbcDsnListKind::All, u"32-bit", k32}, {OdbcDsnListKind::All, u"3", k64}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.arch));
        const OdbcDsnPickerDsn dsn = DsnFromListRow(row.kind, u"Sales", row.arch, u"SQLite3");
        EXPECT_EQ(dsn.name, u"Sales");
        EXPECT_EQ(dsn.driverDescription, u"SQLite3");
        EXPECT_EQ(dsn.architecture, row.expected);
    }

    // Selection compares names without case and ignores the driver description, but the
    // architecture must match; no row at all is never selected.
    const OdbcDsnPickerDsn sales{u"Sales", u"", k64};
    EXPECT_TRUE(IsSelectedDsnRow(OdbcDsnPickerDsn{u"SALES", u"x", k64}, sales));
    EXPECT_FALSE(IsSelectedDsnRow(OdbcDsnPickerDsn{u"Sales", u"", k32}, sales));
    EXPECT_FALSE(IsSelectedDsnRow(std::nullopt, sales));
}

TEST(LogonRules, CaptionAndProfileLookup)
{
    EXPECT_EQ(LogonCaption(u""), u"Dorvex");
    // The placeholder profile name counts as no profile and gives the bare caption.
    EXPECT_EQ(LogonCaption(u"Default Connection. Please edit."), u"Dorvex");
    EXPECT_EQ(LogonCaption(u"Sales"), u"Dorvex (Profile: Sales)");

    // Two entries match "sales" without case and differ only in architecture, so the lookup must
    // return the earlier one.
    const ProfileDirectory directory = {{{u"Other", u"", k64}, u"o", u"op"},
                                        {{u"Sales", u"", k32}, u"first", u"p1"},
                                        {{u"SALES", u"", k64}, u"second", u"p2"}};
    const auto found = FindProfileByDataSource(directory, u"sales");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->user, u"first") << "the first match; the architecture is not compared";
    EXPECT_FALSE(FindProfileByDataSource(directory, u"Nowhere"));
}

TEST(LogonRules, EditTextNamesTheSelectionOnlyAsTheStartOfItsDisplayText)
{
    const OdbcDsnPickerDsn sales{u"Sales", u"", k64};
    struct Case
    {
        std::u16string_view text;
        bool names;
    } const cases[] = {
        {u"Sales (64-bit)", true},
        {u"sales", true},
        {u"S", true},
        {u"SALES (64-BIT)", true},
        {u"zz", false},
        {u"", false},
        {u"Sales (64-bit)x", false},
        {u"Sales (32-bit)", false},
        {u"ales", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditTextNamesDsn(c.text, sales), c.names) << std::string(c.text.begin(), c.text.end());
    // An unnamed data source's display text is empty, so only the empty text names it.
    EXPECT_TRUE(EditTextNamesDsn(u"", OdbcDsnPickerDsn{})) << "an empty text names the unnamed data source";
    EXPECT_FALSE(EditTextNamesDsn(u"x", OdbcDsnPickerDsn{}));
    EXPECT_EQ(UnmatchedDsnText(u"zz"), u"No data source matches \"zz\". Please select a connection");
}

} // namespace
