#pragma once

#include "app/workspace/DbmsKindFlags.h"
#include "app/workspace/IMessageSink.h"
#include "app/workspace/SqlPreprocessor.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// The text road of a run: prepares the run's text and hands out its statements one at a
// time. The run road owns one per connection window and reads and writes the run state below
// directly, as the window's other code does.
//
// Use in a run:
//   cursor.Start(text, flags, constructMode):
//       Statement -> execute m_strStatement and process its results;
//       HoldsNul -> the row kHoldsNul under "Statement Not Executed"; the run ends;
//       End, MissingTerminator -> in construct mode construct processing, otherwise the row
//           kTerminatorRequired under "Statement Not Executed"; the run ends.
//   After each statement, cursor.TakeNextStatement():
//       Statement -> execute m_strStatement; End -> the run ends;
//       MissingTerminator -> add the row kTerminatorRequiredAfterEach; the run ends;
//       HoldsNul -> add the row kHoldsNul; the run ends.
// Empty statements (nothing but white space before a ";") are skipped, never handed out.
class StatementCursor
{
public:
    static constexpr std::u16string_view kTerminatorRequired = u"A Statement terminator (;) is required";
    static constexpr std::u16string_view kTerminatorRequiredAfterEach =
        u"A Statement terminator (;) is required after each statement";
    static constexpr std::u16string_view kHoldsNul =
        u"The statement holds a NUL character and was not executed.";

    enum class Next
    {
        Statement,         // m_strStatement holds the next statement
        End,               // nothing but white space and empty statements followed
        MissingTerminator, // text without a ";" outside quotes followed
        HoldsNul,          // m_strStatement holds a NUL character: it must not be executed
    };

    explicit StatementCursor(IMessageSink& sink) noexcept : m_preprocessor(sink) {}

    // Starts a run over text (the selection, the editor's text or a command's text):
    // Script() = PrepareScript(text, constructMode) and its first statement cut with the
    // product's rule for a run's first statement. Statement (or HoldsNul): the statement is
    // in m_strStatement, m_nNextIndex is one past its ";" and m_nStatementNumber is 1. End,
    // MissingTerminator: the script holds no statement (only empty ones, or no ";" outside
    // quotes); m_nNextIndex is -1 and the rest of the run state is unchanged. Include problems
    // have been shown through the message sink either way (see FailedIncludes). The flags stay
    // with the run for TakeNextStatement.
    Next Start(std::u16string text, const DbmsKindFlags& flags, bool constructMode = false);
    // Starts a run over statements a command built, each ending in ";": they are run as they
    // are, in order, neither preprocessed nor cut again; only the product's rule for the
    // closing ";" applies. False when there are none.
    bool StartStatements(std::vector<std::u16string> statements, const DbmsKindFlags& flags);

    // After a statement's results: drops the statement from Script() and cuts the next
    // one. Statement (or HoldsNul): it is in m_strStatement, m_nNextIndex is one past its ";"
    // and m_nStatementNumber has gone up by one (HoldsNul: -1). End, MissingTerminator:
    // m_nStatementNumber is -1 and m_nNextIndex -1.
    Next TakeNextStatement();

    // The file the next run's text was read from (the command file), so that text cannot
    // include it again; an empty path for none. Applies to the next Start only.
    void SetScriptFile(const std::filesystem::path& path) { m_preprocessor.SetScriptFile(path); }
    // The includes the last run's preparation left out.
    const std::vector<std::u16string>& FailedIncludes() const noexcept
    {
        return m_preprocessor.FailedIncludes();
    }
    // The last run's includes made its text too large: nothing of it was prepared.
    bool IncludesTooLarge() const noexcept { return m_preprocessor.TooLarge(); }

    // The quotes of the data source the statements go to; for every later run.
    void SetQuoting(SqlQuoting quoting) noexcept { m_preprocessor.SetQuoting(quoting); }

    // The run's script buffer for a text; see SqlPreprocessor::PrepareScript.
    std::u16string PrepareScript(std::u16string text, bool constructMode)
    {
        return m_preprocessor.PrepareScript(std::move(text), constructMode);
    }
    // Comments removed, includes expanded, trimmed; for commands that send a whole text as
    // one statement. See SqlPreprocessor::PreprocessSql.
    std::u16string PreprocessSql(std::u16string text)
    {
        return m_preprocessor.PreprocessSql(std::move(text));
    }

    // What is left of the run's prepared text.
    std::u16string_view Script() const noexcept
    {
        return std::u16string_view(m_strPrepared).substr(m_nScriptStart);
    }

    // Run state shared with the run road.
    int m_nNextIndex = -1;         // in Script(), one past the current statement's ";"; -1 none
    std::u16string m_strStatement; // the current statement, exactly as handed to execution
    int m_nStatementNumber = 0;    // 1 for a run's first statement; -1 once none follows

private:
    void TakeBuilt(bool firstStatement);
    // Drops count characters and the white space after them from the head of Script().
    void DropScriptHead(std::size_t count);
    // Cuts the first statement of Script() that is not empty, as the run's statement
    // number; drops the empty ones before it.
    Next CutNextStatement(int number);

    SqlPreprocessor m_preprocessor;
    // The run's prepared text; Script() starts at m_nScriptStart, so that handing out a
    // statement does not move the rest of the text.
    std::u16string m_strPrepared;
    std::size_t m_nScriptStart = 0;
    std::vector<std::u16string> m_built; // the statements of StartStatements
    std::size_t m_nBuiltNext = 0;
    DbmsKindFlags m_flags;
};

} // namespace Zentrova
