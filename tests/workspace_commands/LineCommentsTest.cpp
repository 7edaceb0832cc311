/*
 * Tests CommentLines and UncommentLines. Each takes the text and a selection from start to end,
 * and returns edits, applied with ApplyEdits, plus the caret position afterwards. A line is taken
 * when the selection touches its text; a selection that only reaches a line's start leaves that
 * line. Apply runs the edits on a copy and pairs the result with the caret, and Pos turns a marker
 * into an offset.
 */
#include "app/workspace/LineComments.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Zentrova::ApplyEdits;
using Zentrova::CommentLines;
using Zentrova::LineCommentEdits;
using Zentrova::UncommentLines;

struct Outcome
{
    std::u16string text;
    int caret;
};

// text is taken by value, so the edits change only this copy and the case's own text stays as it
// was.
Outcome Apply(std::u16string text, const LineCommentEdits& edits)
{
    ApplyEdits(text, edits.edits);
    return {text, edits.caret};
}

// find returns the first match, so each marker is chosen to occur only once in its text.
int Pos(const std::u16string& text, std::u16string_view marker)
{
    return static_cast<int>(text.find(marker));
}

struct Case
{
    const char* name;
    std::u16string text;
    int start;
    int end;
    std::u16string expected;
    int caret;
};

TEST(LineComments, CommentLinesTakesTheLinesOfTheSelection)
{
    const std::u16string three = u"select 1;\nselect 2;\nselect 3;\nselect 4;";
    // Each line "select N;" is 9 characters plus a line end, so thirdEnd is 29, the line end after
    // "select 3;". Three "--" add 6 characters, and the caret lands at 35, just after "select 3;"
    // in the commented text.
    const int thirdEnd = Pos(three, u"\nselect 4");
    const Case cases[] = {
        {"three whole lines: caret after the last line's text", three, 0, thirdEnd,
         u"--select 1;\n--select 2;\n--select 3;\nselect 4;", thirdEnd + 6},
        {"from inside the first to inside the third", three, 3, Pos(three, u"t 3"),
         u"--select 1;\n--select 2;\n--select 3;\nselect 4;", thirdEnd + 6},
        {"selection ending at a line's start leaves that line", three, 0, Pos(three, u"select 3"),
         u"--select 1;\n--select 2;\nselect 3;\nselect 4;", Pos(three, u"\nselect 3") + 4},
        {"caret inside a line comments that line", three, Pos(three, u"ect 2"), Pos(three, u"ect 2"),
         u"select 1;\n--select 2;\nselect 3;\nselect 4;", Pos(three, u"\nselect 3") + 2},
        {"caret at a line's start comments nothing and moves two on", three, Pos(three, u"select 2"),
         Pos(three, u"select 2"), three, Pos(three, u"select 2") + 2},
        {"caret at the very start", u"abc", 0, 0, u"abc", 2},
        {"caret at the end of the text stays in the text", u"abc\n", 4, 4, u"abc\n", 4},
        {"last line without a line end", u"a\nb", 0, 3, u"--a\n--b", 7},
        {"empty line in the middle is commented", u"a\n\nb", 0, 4, u"--a\n--\n--b", 10},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Outcome outcome = Apply(test.text, CommentLines(test.text, test.start, test.end));
        EXPECT_EQ(outcome.text, test.expected);
        EXPECT_EQ(outcome.caret, test.caret);
    }
}

TEST(LineComments, UncommentRemovesOnlyALeadingDoubleDash)
{
    // The first line starts before the selection, but it is still taken: start 1 lies inside it.
    const std::u16string text = u"--a;\n  --b;\nc; -- note\n----d;\n--e;";
    const int start = 1;
    const int end = Pos(text, u"e;");
    const Outcome outcome = Apply(text, UncommentLines(text, start, end));
    // The fifth line is taken too: the selection ends inside it.
    EXPECT_EQ(outcome.text, u"a;\n  --b;\nc; -- note\n--d;\ne;");
    EXPECT_EQ(outcome.caret, start);
}

TEST(LineComments, UncommentLeavesLinesOutsideTheSelection)
{
    const std::u16string text = u"--a;\n--b;\n--c;";
    const int secondStart = Pos(text, u"--b");
    const Case cases[] = {
        {"caret inside the second line", text, secondStart + 3, secondStart + 3, u"--a;\nb;\n--c;",
         secondStart + 3},
        {"selection ending at the third line's start", text, 0, Pos(text, u"--c"), u"a;\nb;\n--c;", 0},
        {"caret at the second line's start takes no line", text, secondStart, secondStart, text, secondStart},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Outcome outcome = Apply(test.text, UncommentLines(test.text, test.start, test.end));
        EXPECT_EQ(outcome.text, test.expected);
        EXPECT_EQ(outcome.caret, test.caret);
    }
}

// A round trip restores the text. end is the offset of the final line end, so the empty line after
// it is not taken. The "--" inside the quoted '--x' is not leading, so uncommenting leaves it
// alone. The caret returned by CommentLines serves as the end of the uncomment selection.
TEST(LineComments, CommentThenUncommentRestoresTheText)
{
    const std::u16string text = u"select *\n  from t\nwhere a = '--x';\n";
    const int end = static_cast<int>(text.size()) - 1;
    const Outcome commented = Apply(text, CommentLines(text, 0, end));
    const Outcome restored = Apply(commented.text, UncommentLines(commented.text, 0, commented.caret));
    EXPECT_EQ(restored.text, text);
}

} // namespace
