#pragma once

#include "app/workspace/QueryStatement.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Dorvex::Test {

// A connection whose statements answer scripted texts: each text executes with its result and
// returns its rows; a fetch can fail at a row. Every executed text is recorded in order. An
// unscripted text fails with "unscripted".
class ScriptedQueries : public Zentrova::IQueryConnection
{
public:
    struct Answer
    {
        SQLRETURN result = SQL_SUCCESS;
        std::vector<std::vector<std::u16string>> rows;
        int failingFetch = -1; // the fetch (from 0) that fails
        std::u16string message = u"scripted failure";
    };

    std::map<std::u16string, Answer> answers;
    std::vector<std::u16string> executed;
    int statementsAllocated = 0;
    int statementsFreed = 0;

    std::unique_ptr<Zentrova::IQueryStatement> NewStatement() override;
};

} // namespace Dorvex::Test
