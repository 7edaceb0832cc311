/*
 * Tests the output side of a run. AppendResultLine and ResultLine turn a row's fetched values into
 * one UTF-16 line under an OutputFormat. ResultLine can also encode values or bound columns
 * straight into UTF-8 bytes, which must equal the whole line encoded afterwards. OutputDestination
 * writes pending text to a file and switches modes. BatchRunPolicy holds a log file that each
 * record rewrites.
 */
#include "app/workspace/OutputFormat.h"
#include "app/workspace/BatchRunPolicy.h"
#include "app/workspace/OutputDestination.h"
#include "platform/NarrowEncoding.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Zentrova;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

FetchedValue Value(std::u16string_view text)
{
    // The indicator is a byte count, two per UTF-16 unit, as for wide ODBC data.
    return {text, static_cast<SQLLEN>(text.size() * 2)};
}

TEST(OutputFormat, ResultLines)
{
    const FetchedValue null{u"", SQL_NULL_DATA};
    const FetchedValue empty{u"", 0};
    struct Case
    {
        const char* name;
        OutputFormat format;
        bool batch;
        std::vector<FetchedValue> values;
        std::u16string line;
    };
    // OutputFormat's fields are, in order: delimiter, prefix, postfix, line end and replacement,
    // as the "prefix postfix" case shows with "<a|b>". By default the delimiter is a comma and the
    // line ends with "\n", and trailing blanks are trimmed ("one  " gives "one"). NULL and empty
    // values both print as nothing. "\\t", "\\r" and "\\n" are unescaped, while other text such as
    // "\\x" stays literal. The replacement stands in for the delimiter inside a value, but only in
    // batch.
    const Case cases[] = {
        {"defaults", {}, false, {Value(u"1"), Value(u"one  ")}, u"1,one\n"},
        {"null between two", {}, false, {Value(u"a"), null, Value(u"c")}, u"a,,c\n"},
        {"empty value", {}, false, {empty, Value(u"b")}, u",b\n"},
        {"escaped tab delimiter", {u"\\t", u"", u"", u"", u""}, false, {Value(u"a"), Value(u"b")}, u"a\tb\n"},
        {"real tab delimiter", {u"\t", u"", u"", u"", u""}, false, {Value(u"a"), Value(u"b")}, u"a\tb\n"},
        {"other text unchanged", {u"\\x", u"", u"", u"", u""}, false, {Value(u"a"), Value(u"b")}, u"a\\xb\n"},
        {"prefix postfix", {u"|", u"<", u">", u"", u""}, false, {Value(u"a"), Value(u"b")}, u"<a|b>\n"},
        {"line end \\r", {u",", u"", u"", u"\\r", u""}, false, {Value(u"a")}, u"a\r"},
        {"line end \\n", {u",", u"", u"", u"\\n", u""}, false, {Value(u"a")}, u"a\n"},
        {"line end text", {u",", u"", u"", u"EOL", u""}, false, {Value(u"a")}, u"aEOL"},
        {"replacement in batch", {u",", u"", u"", u"", u";"}, true, {Value(u"a,b"), Value(u"c")}, u"a;b,c\n"},
        {"no replacement interactive", {u",", u"", u"", u"", u";"}, false, {Value(u"a,b")}, u"a,b\n"},
        {"replacement of an escaped tab", {u"\\t", u"", u"", u"", u" "}, true, {Value(u"a\tb")}, u"a b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from "keep:" to show the line is appended to out and does not replace it.
        std::u16string out = u"keep:";
        AppendResultLine(out, c.values, c.format, c.batch);
        EXPECT_EQ(out, u"keep:" + c.line);
    }
}

// One format makes the lines of many rows: each as a fresh one would, longer and shorter
// lines in turn.
TEST(OutputFormat, LinesOfSuccessiveRows)
{
    const FetchedValue null{u"", SQL_NULL_DATA};
    const std::u16string longText(300, u'x');
    const std::u16string longLines = longText + u"\n\r\n";
    // A long row, a short one and an empty one in turn: a line reused after a longer row must not
    // carry its leftovers.
    const std::vector<std::vector<FetchedValue>> rows = {
        {Value(longText), Value(u"caf\u00e9  "), null},
        {Value(u"1"), null, Value(u"\U0001F600")},
        {Value(u"a,b"), Value(longLines), Value(u"")},
        {},
    };
    const OutputFormat formats[] = {{}, {u"\\t", u"<", u">", u"\\r", u""}, {u",", u"", u"", u"", u";"}};
    for (const auto& format : formats) {
        // One ResultLine per format, reused for every row and compared with a fresh
        // AppendResultLine each time.
        ResultLine line(format, true);
        for (const auto& row : rows) {
            std::u16string fresh;
            AppendResultLine(fresh, row, format, true);
            EXPECT_EQ(line.Line(row), fresh);
        }
    }
}

// A line encoded straight into a narrow file's bytes is the line's text encoded as a whole,
// for values in buffers with room after them (padded) and without; a value ending with a
// high surrogate, which the whole text could pair with what follows, is refused.
TEST(OutputFormat, NarrowLinesAreTheLinesEncoded)
{
    const FetchedValue null{u"", SQL_NULL_DATA};
    // Sixteen units that mix ASCII runs with two-, three- and four-byte characters and line
    // breaks, ending in a non-ASCII unit.
    const std::u16string mixed = u"plain ascii run, caf\u00e9 \u20ac\U0001F600 line\nbreak\r\nend\u00ff";
    const std::vector<std::u16string> texts = {u"1",
                                               u"name 12",
                                               u"exactly8",
                                               u"nine char",
                                               u"trailing  \t ",
                                               u"\n",
                                               u"\u00e9",
                                               u"\U0001F600",
                                               u"a\U0001F600",
                                               u"\xDC00lone low",
                                               u"lone high\xD800 inside",
                                               u"ends high\xD800",
                                               u"high, blank\xD800  ",
                                               std::u16string(300, u'x') + u"\u00e9",
                                               mixed,
                                               u"   ",
                                               u"",
                                               u"sixteen units ok",
                                               u"fifteen units a"};
    // Every text at every start within the sixteen units of mixed, so each unit that is not
    // plain ASCII falls at every place of an eight-unit step.
    std::vector<std::u16string> all = texts;
    for (std::size_t from = 0; from < 16; ++from)
        all.push_back(mixed.substr(from));
    // Formats with escapes already resolved, a non-ASCII delimiter that holds a surrogate pair,
    // and all parts empty. Each has no replacement, so batch lines may still encode narrow.
    const OutputFormat formats[] = {{},
                                    {u"\t", u"<", u">", u"\r", u""},
                                    {u"\u00a7\U0001F600", u"\u00e9", u"\n", u"EOL", u""},
                                    {u"", u"", u"", u"", u""}};
    for (const auto& format : formats) {
        ResultLine line(format, true);
        ASSERT_TRUE(line.CanEncodeNarrow());
        for (const bool padded : {false, true}) {
            for (const auto& text : all) {
                SCOPED_TRACE(std::string(padded ? "padded " : "") + std::to_string(text.size()));
                // The buffer a bound column has: the value, its terminator and the padding.
                std::u16string buffer = text + std::u16string(1 + FetchedValue::kPadding, u'\xD800');
                FetchedValue value{
                    {buffer.data(), text.size()}, static_cast<SQLLEN>(text.size() * 2), padded};
                const std::vector<FetchedValue> values = {value, null, value, Value(u"z")};
                // Output space sized by MaxNarrowBytes and filled with '#'. Only the bytes up to
                // the returned end are compared.
                std::string bytes(line.MaxNarrowBytes(values), '#');
                const char* end = line.EncodeNarrow(values, bytes.data());
                const auto whole = std::u16string(line.Line(values));
                // The reference: the finished line encoded as a whole by Platform::EncodeUtf8,
                // shrunk to the length it returns.
                std::string expected(Platform::MaxNarrowBytes(whole.size()), '\0');
                expected.resize(Platform::EncodeUtf8(whole, expected.data()));
                // The line trims trailing spaces and tabs, so the refusal test looks at the value
                // as trimmed. "high, blank\xD800  " trims to end in U+D800 and is refused, just as
                // "ends high\xD800" is.
                auto trimmed = text;
                while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
                    trimmed.pop_back();
                if (!trimmed.empty() && trimmed.back() >= 0xD800 && trimmed.back() <= 0xDBFF) {
                    EXPECT_EQ(end, nullptr);
                    continue;
                }
                ASSERT_NE(end, nullptr);
                EXPECT_EQ(std::string(static_cast<const char*>(bytes.data()), end), expected);
            }
        }
    }
    // A fixed part a value's surrogate could pair with, and a replacement, take the line's text.
    EXPECT_FALSE(ResultLine(OutputFormat{u"\xDC00", u"", u"", u"", u""}, true).CanEncodeNarrow());
    EXPECT_FALSE(ResultLine(OutputFormat{u",", u"\xD800", u"", u"", u""}, true).CanEncodeNarrow());
    EXPECT_FALSE(ResultLine(OutputFormat{u",", u"", u"\xDC00", u"", u""}, true).CanEncodeNarrow());
    EXPECT_FALSE(ResultLine(OutputFormat{u",", u"", u"", u"", u";"}, true).CanEncodeNarrow());
    // The replacement applies only in batch, so the same format outside batch can still encode
    // narrow.
    EXPECT_TRUE(ResultLine(OutputFormat{u",", u"", u"", u"", u";"}, false).CanEncodeNarrow());
}

// A row written straight from bound columns is the line of their values; a column whose
// indicator is past its limit, cut or unknown is refused (its row takes the values' road).
TEST(OutputFormat, BoundRowsAreTheLinesOfTheirValues)
{
    // Builds a bound column of that capacity holding the text, with the indicator set to its byte
    // length.
    const auto bind = [](std::u16string_view text, std::size_t capacity) {
        BoundColumn column;
        column.Allocate(capacity);
        std::copy(text.begin(), text.end(), column.text.begin());
        column.indicator = static_cast<SQLLEN>(text.size() * 2);
        return column;
    };
    ResultLine line(OutputFormat{}, true);
    const std::u16string texts[] = {u"1", u"caf\u00e9 \U0001F600", u"trailing  ", u"line\nbreak",
                                    u"",  std::u16string(40, u'x')};
    for (const auto& text : texts) {
        SCOPED_TRACE(std::to_string(text.size()));
        std::vector<BoundColumn> columns = {bind(text, 40), bind(u"z", 8), bind(u"", 8)};
        columns[2].indicator = SQL_NULL_DATA;
        const std::vector<FetchedValue> values = {Value(text), Value(u"z"), FetchedValue{u"", SQL_NULL_DATA}};
        // The reference bytes come from encoding the same values through the values' path.
        std::string expected(line.MaxNarrowBytes(values), '#');
        expected.resize(
            static_cast<std::size_t>(line.EncodeNarrow(values, expected.data()) - expected.data()));
        // The NULL third column gets a limit of 1; its SQL_NULL_DATA indicator makes it print as
        // nothing.
        const std::vector<SQLLEN> limits = {columns[0].fittingBytes, columns[1].fittingBytes, 1};
        std::string bytes(line.MaxNarrowBytes(3, 48), '#');
        const char* end = line.EncodeNarrow(columns, limits, bytes.data());
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(bytes.data()), end), expected);

        const struct
        {
            const char* name;
            SQLLEN indicator;
            SQLLEN limit;
        } refused[] = {
            {"past its limit", static_cast<SQLLEN>(text.size() * 2),
             static_cast<SQLLEN>(text.size() * 2) - 1},
            {"cut", columns[0].fittingBytes + 1, columns[0].fittingBytes},
            {"unknown length", SQL_NO_TOTAL, columns[0].fittingBytes},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.name);
            auto cut = columns;
            cut[0].indicator = r.indicator;
            std::vector<SQLLEN> cutLimits = limits;
            cutLimits[0] = r.limit;
            EXPECT_EQ(line.EncodeNarrow(cut, cutLimits, bytes.data()), nullptr);
        }
    }
}

TEST(OutputDestination, FileBytesInBothFormats)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        bool unicode;
        bool append;
        bool bom;
        // Each case writes its own file, named after the case, so earlier cases leave nothing
        // behind.
        std::string before; // empty: no file before
        std::string after;
    };
    const Case cases[] = {
        // The pending text reaches the file as it is: its line ends are its own.
        {"narrow create", false, false, false, "old", "a\n"},
        {"narrow append", false, true, false, "old\r\n", "old\r\na\n"},
        {"narrow append creates", false, true, false, "", "a\n"},
        {"utf16 create with mark", true, false, true, "",
         std::string("\xff\xfe"
                     "a\0\n\0",
                     6)},
        {"utf16 create without mark", true, false, false, "", std::string("a\0\n\0", 4)},
        {"utf16 append writes no second mark", true, true, true, std::string("\xff\xfe", 2),
         std::string("\xff\xfe"
                     "a\0\n\0",
                     6)},
        {"narrow never gets a mark", false, false, true, "", "a\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::string(c.name) + ".lst");
        if (!c.before.empty())
            WriteBytes(path, c.before);
        OutputDestination out;
        ASSERT_TRUE(out.OpenFile(path, c.append, c.unicode, c.bom));
        out.SetMode(OutputDestination::Mode::FileOnly);
        // FileOnly sends nothing to the list.
        EXPECT_FALSE(out.m_bOutList);
        out.PendingText() = u"a\n";
        EXPECT_TRUE(out.WritePending());
        // WritePending empties the pending text once it is written.
        EXPECT_TRUE(out.PendingText().empty());
        EXPECT_TRUE(out.CloseFile());
        EXPECT_EQ(ReadBytes(path), c.after);
    }
}

TEST(OutputDestination, ModesAndFailures)
{
    OutputDestination out;
    // FileList needs an open file, so without one the mode stays ListOnly.
    out.SetMode(OutputDestination::Mode::FileList); // no file: stays List Only
    EXPECT_EQ(out.GetMode(), OutputDestination::Mode::ListOnly);
    out.SetMode(OutputDestination::Mode::EditList);
    EXPECT_TRUE(out.m_bOutEdit && out.m_bOutList);
    EXPECT_FALSE(out.OpenFile("/nonexistent/dir/out.lst", false, false));

    // /dev/full opens but every write fails. Flush reports this and WriteFailed stays set
    // afterwards.
    ASSERT_TRUE(out.OpenFile("/dev/full", false, false));
    out.SetMode(OutputDestination::Mode::FileList);
    EXPECT_EQ(out.GetMode(), OutputDestination::Mode::FileList);
    out.PendingText() = std::u16string(100000, u'x');
    out.WritePending();
    EXPECT_FALSE(out.Flush());
    EXPECT_TRUE(out.WriteFailed());
    out.SetMode(OutputDestination::Mode::ListOnly);
    // Switching to ListOnly closes the file.
    EXPECT_FALSE(out.IsFileOpen());
}

TEST(BatchLog, EmptiedWhenTakenAndReplacedByEachWrite)
{
    TempDir dir;
    const auto log = dir / "run.log";
    WriteBytes(log, "an earlier run's log\r\n");
    BatchRunPolicy policy;
    // Taking the log empties the earlier run's file.
    ASSERT_EQ(policy.TakeLog(log, u"run.log"), BatchRunPolicy::Take::Taken);
    EXPECT_EQ(ReadBytes(log), "");
    EXPECT_TRUE(policy.LogStatementFailed(u"x", u"select"));
    // Each Log call rewrites the whole file with its own record, as the rows line below shows by
    // replacing the failure lines.
    EXPECT_EQ(ReadBytes(log), "Statement Failed: x\r\nSQL: select\r\n");
    EXPECT_TRUE(policy.LogRowsOutputted(3));
    EXPECT_EQ(ReadBytes(log), "3 rows outputted\r\n");
    EXPECT_TRUE(policy.AppendToLog(u"a message"));
    // AppendToLog adds a line after the current record without rewriting it.
    EXPECT_EQ(ReadBytes(log), "3 rows outputted\r\na message\r\n");
    EXPECT_TRUE(policy.WriteCancelledNow());
    // The cancel rewrite puts "cancelled" before the last rewritten record and drops the appended
    // message.
    EXPECT_EQ(ReadBytes(log), "cancelled\r\n3 rows outputted\r\n");
    EXPECT_FALSE(policy.LogFailed());

    BatchRunPolicy second;
    // A second policy is refused while the first still holds the log, and the first run's contents
    // stay as they were.
    EXPECT_EQ(second.TakeLog(log, u"run.log"), BatchRunPolicy::Take::Refused);
    EXPECT_EQ(second.RefusalText(), u"The log file is in use by another run: run.log");
    EXPECT_EQ(ReadBytes(log), "cancelled\r\n3 rows outputted\r\n");
    EXPECT_EQ(second.TakeLog(dir / "missing" / "run.log", u"m"), BatchRunPolicy::Take::Refused);
    EXPECT_FALSE(second.HasLog());
    // Without a log, writing and cancelling still report success.
    EXPECT_TRUE(second.WriteLog({u"nothing"}));
    EXPECT_TRUE(second.WriteCancelledNow());
}

} // namespace
