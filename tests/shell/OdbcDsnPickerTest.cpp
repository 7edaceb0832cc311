/*
 * Covers data-source entries, the picker model and the picker presenter. It checks how an entry
 * shows, sorts and compares, and how the model merges the 32-bit and 64-bit lists a listing
 * function returns. It also checks how a typed prefix is matched. A recording view turns each
 * presenter call into one text line, so the tests compare exact call sequences for showing,
 * filtering, selecting and navigating.
 */
#include "app/shell/OdbcDsnPickerPresenter.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zentrova;

namespace {

// The driver description defaults to empty, which does not matter for equality.
OdbcDsnPickerDsn Dsn(std::u16string name, Architecture architecture, std::u16string driver = u"")
{
    return {std::move(name), std::move(driver), architecture};
}

constexpr auto k32 = Architecture::Bits32;
constexpr auto k64 = Architecture::Bits64;

// The texts follow the set's iteration order, so comparing the vectors checks the ordering as
// well.
std::vector<std::u16string> DisplayTexts(const OdbcDsnSet& dsns)
{
    std::vector<std::u16string> texts;
    for (const auto& dsn : dsns)
        texts.push_back(dsn.GetDisplayText());
    return texts;
}

// Records what the presenter shows, one line per call.
class RecordingView : public IOdbcDsnPickerView
{
public:
    void Show32BitDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) override
    {
        Record(u"32", dsns, selection);
    }
    void Show64BitDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) override
    {
        Record(u"64", dsns, selection);
    }
    void ShowAllDsns(const OdbcDsnSet& dsns, const std::optional<OdbcDsnPickerDsn>& selection) override
    {
        Record(u"all", dsns, selection);
    }
    void ShowSelectedDsn(const OdbcDsnPickerDsn& dsn) override { calls.push_back(u"selected " + dsn.name); }
    void ShowMatchingDsns(const std::u16string& typed, const std::vector<OdbcDsnPickerDsn>& matches) override
    {
        // Only the first match is shown, followed by the match count written as a single digit
        // character.
        calls.push_back(u"matching " + typed + u" " + matches.front().GetDisplayText() + u" of " +
                        static_cast<char16_t>(u'0' + matches.size()));
    }

    std::vector<std::u16string> calls;

private:
    void Record(const std::u16string& list, const OdbcDsnSet& dsns,
                const std::optional<OdbcDsnPickerDsn>& selection)
    {
        // Each line holds the list name, the entry count as one digit, and the selected name, or -
        // when there is none.
        calls.push_back(list + u" " + static_cast<char16_t>(u'0' + dsns.size()) + u" " +
                        (selection ? selection->name : u"-"));
    }
};

TEST(OdbcDsnPickerDsn, DisplayTextOrderAndEquality)
{
    EXPECT_EQ(Dsn(u"Sales", k64).GetDisplayText(), u"Sales (64-bit)");
    EXPECT_EQ(Dsn(u"Sales", k32).GetDisplayText(), u"Sales (32-bit)");
    // 64-bit entries sort before 32-bit ones whatever their names; within one architecture, names
    // compare without case, so a sorts before B.
    EXPECT_TRUE(Dsn(u"z", k64) < Dsn(u"a", k32));
    EXPECT_TRUE(Dsn(u"a", k32) < Dsn(u"B", k32));
    // Equality ignores name case and driver description but not architecture.
    EXPECT_TRUE(Dsn(u"SALES", k32, u"one") == Dsn(u"sales", k32, u"other"));
    EXPECT_FALSE(Dsn(u"Sales", k32) == Dsn(u"Sales", k64));
}

TEST(OdbcDsnPickerModel, RefreshOrdersAndMergesTheLists)
{
    // The listing function is called once per architecture and returns name and driver pairs; the
    // 32-bit list holds Sales twice in different cases.
    OdbcDsnPickerModel model([](Architecture architecture) {
        using List = std::vector<std::pair<std::u16string, std::u16string>>;
        if (architecture == k32)
            return List{{u"b", u"d1"}, {u"Sales", u"first"}, {u"A", u"d2"}, {u"SALES", u"second"}};
        return List{{u"c", u"d3"}, {u"Sales", u"d4"}};
    });
    // The selection names an entry neither list contains; the refresh keeps it.
    model.SetSelection(Dsn(u"Gone", k32));
    // An empty failure list means both listings succeeded.
    EXPECT_TRUE(model.RefreshDsns().empty());
    EXPECT_EQ(DisplayTexts(model.AllDsns()),
              (std::vector<std::u16string>{u"c (64-bit)", u"Sales (64-bit)", u"A (32-bit)", u"b (32-bit)",
                                           u"Sales (32-bit)"}));
    EXPECT_EQ(DisplayTexts(model.Dsns32()),
              (std::vector<std::u16string>{u"A (32-bit)", u"b (32-bit)", u"Sales (32-bit)"}));
    EXPECT_EQ(DisplayTexts(model.Dsns64()), (std::vector<std::u16string>{u"c (64-bit)", u"Sales (64-bit)"}));
    EXPECT_EQ(model.Dsns32().find(Dsn(u"sales", k32))->driverDescription, u"first")
        << "the first one listed stays";
    EXPECT_EQ(model.GetSelection()->name, u"Gone");
}

TEST(OdbcDsnPickerModel, AFailedListLeavesTheOtherArchitecture)
{
    // The 32-bit listing throws, which becomes a single failure entry whose message prefixes the
    // exception text, while the 64-bit entries still load.
    OdbcDsnPickerModel model([](Architecture architecture) {
        if (architecture == k32)
            throw std::runtime_error("bridge server not started");
        return std::vector<std::pair<std::u16string, std::u16string>>{{u"Local", u"SQLite3"}};
    });
    const auto failures = model.RefreshDsns();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].architecture, k32);
    EXPECT_EQ(failures[0].message,
              u"The 32-bit data sources could not be listed.\n\nbridge server not started");
    EXPECT_EQ(DisplayTexts(model.AllDsns()), (std::vector<std::u16string>{u"Local (64-bit)"}));
    EXPECT_TRUE(model.Dsns32().empty());
}

TEST(OdbcDsnPickerModel, FindByPrefix)
{
    // Prefixes are matched without case against the whole display text, architecture suffix
    // included, in set order with 64-bit entries first. Text typed past the full display text
    // matches nothing.
    OdbcDsnPickerModel model;
    model.SetDsns({Dsn(u"Sales", k32), Dsn(u"Sales", k64), Dsn(u"Stock", k32)});
    const struct
    {
        std::u16string typed;
        std::vector<std::u16string> matches;
    } cases[] = {
        {u"s", {u"Sales (64-bit)", u"Sales (32-bit)", u"Stock (32-bit)"}},
        {u"sales (3", {u"Sales (32-bit)"}},
        {u"SALES (64-BIT)", {u"Sales (64-bit)"}},
        {u"Sales (64-bit)x", {}},
        {u"x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        std::vector<std::u16string> texts;
        for (const auto& dsn : model.FindByPrefix(c.typed))
            texts.push_back(dsn.GetDisplayText());
        EXPECT_EQ(texts, c.matches);
    }
}

class OdbcDsnPickerPresenterTest : public testing::Test
{
protected:
    // In set order the entries run c (64-bit), then A and b (32-bit).
    OdbcDsnPickerPresenterTest() { m_model.SetDsns({Dsn(u"c", k64), Dsn(u"A", k32), Dsn(u"b", k32)}); }

    std::u16string SelectedName() const
    {
        return m_model.GetSelection() ? m_model.GetSelection()->name : u"-";
    }

    OdbcDsnPickerModel m_model;
    // This member is declared after m_model, so the model exists before the presenter is given a
    // reference to it.
    OdbcDsnPickerPresenter m_presenter{m_model};
    RecordingView m_view;
};

TEST_F(OdbcDsnPickerPresenterTest, NothingHappensWithoutAView)
{
    // With no view attached, none of these calls changes the model's selection.
    m_presenter.SetSelectedDsn(Dsn(u"A", k32));
    m_presenter.FilterByPrefix(u"c");
    m_presenter.SelectNext();
    m_presenter.ShowDsnLists();
    EXPECT_FALSE(m_model.GetSelection());

    m_model.SetSelection(Dsn(u"b", k32));
    // Attaching a view shows the model's current selection at once.
    m_presenter.AttachView(&m_view);
    EXPECT_EQ(m_view.calls, (std::vector<std::u16string>{u"selected b"}));
}

TEST_F(OdbcDsnPickerPresenterTest, ShowsListsSelectsAndClears)
{
    m_presenter.AttachView(&m_view);
    m_presenter.SetSelectedDsn(Dsn(u"Unlisted", k32));
    m_presenter.ShowDsnLists();
    // The prefix x matches nothing and makes no view call; only the B filter is recorded, as one
    // match.
    m_presenter.FilterByPrefix(u"x");
    m_presenter.FilterByPrefix(u"B");
    // Clearing reports a selected line with an empty name and leaves the model with no selection.
    m_presenter.ClearSelectedDsn();
    EXPECT_EQ(m_view.calls,
              (std::vector<std::u16string>{u"selected Unlisted", u"32 2 Unlisted", u"64 1 Unlisted",
                                           u"all 3 Unlisted", u"matching B b (32-bit) of 1", u"selected "}));
    EXPECT_FALSE(m_model.GetSelection());
}

TEST_F(OdbcDsnPickerPresenterTest, NavigatesTheAllSet)
{
    m_presenter.AttachView(&m_view);
    using Step = void (OdbcDsnPickerPresenter::*)();
    const Step up = &OdbcDsnPickerPresenter::SelectPrevious;
    const Step down = &OdbcDsnPickerPresenter::SelectNext;
    const Step home = &OdbcDsnPickerPresenter::SelectFirst;
    const Step end = &OdbcDsnPickerPresenter::SelectLast;
    const struct
    {
        const char* name;
        std::optional<OdbcDsnPickerDsn> start;
        Step step;
        std::u16string selected;
    } cases[] = {
        {"up from nothing", std::nullopt, up, u"b"},
        {"down from nothing", std::nullopt, down, u"c"},
        {"up at the first", Dsn(u"c", k64), up, u"c"},
        {"down at the last", Dsn(u"b", k32), down, u"b"},
        {"up from the middle", Dsn(u"a", k32), up, u"c"},
        {"down from the middle, case ignored", Dsn(u"a", k32), down, u"b"},
        {"up from an unlisted one", Dsn(u"Gone", k32), up, u"c"},
        {"down from an unlisted one", Dsn(u"Gone", k32), down, u"b"},
        {"home", Dsn(u"b", k32), home, u"c"},
        {"end", Dsn(u"c", k64), end, u"b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With nothing selected, up goes to the last entry, b, and down to the first, c. At either
        // end the step stays put. The unlisted Gone moves to c going up and to b going down.
        m_model.SetSelection(c.start);
        (m_presenter.*c.step)();
        EXPECT_EQ(SelectedName(), c.selected);
        EXPECT_EQ(m_view.calls.back(), u"selected " + c.selected);
    }

    // With no entries, every navigation step and the filter make no view call.
    m_model.SetDsns({});
    m_view.calls.clear();
    for (const Step step : {up, down, home, end})
        (m_presenter.*step)();
    m_presenter.FilterByPrefix(u"c");
    EXPECT_TRUE(m_view.calls.empty());
}

} // namespace
