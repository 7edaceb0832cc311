/*
 * Turns a catalog routine into a list of stored-procedure calls. RoutineFor picks a query over
 * sysobjects and the procedure to call for each name. BuildObjectStatements runs that query on the
 * main connection and fetches one name per row. It wraps each name as a literal argument to the
 * procedure and collects the calls both as separate statements and as one display text.
 */
#include "app/workspace/SqlServerObjectNames.h"

#include "app/workspace/SqlNames.h"

namespace Zentrova {
namespace {

struct NameRoutine
{
    std::u16string_view listQuery;
    std::u16string_view procedure;
};

// An unlisted routine gets an empty pair, and an empty list query tells BuildObjectStatements
// there is nothing to build.
NameRoutine RoutineFor(CatalogRoutine routine)
{
    switch (routine) {
    case CatalogRoutine::kHelpIndex:
        // A table with several matching sysindexes rows appears once because of distinct, so it
        // gets a single sp_helpindex call.
        return {u"Select distinct o.name from sysobjects o,"
                u"sysindexes i "
                u" where o.type = 'U' "
                u" and o.id = i.id "
                u" and i.indid > 0 "
                u" and i.indid < 255 "
                u" order by o.name;",
                u"sp_helpindex"};
    case CatalogRoutine::kSpaceUsed:
        return {u"Select name from sysobjects where type = 'U' "
                u" order by name;",
                u"sp_spaceused"};
    case CatalogRoutine::kHelpTables:
        return {u"Select name from sysobjects  "
                u" where type = 'U' "
                u" order by name;",
                u"sp_help"};
    case CatalogRoutine::kHelpAllTables:
        return {u"Select name from sysobjects  "
                u" where type in ('U','S') "
                u" order by name;",
                u"sp_help"};
    case CatalogRoutine::kHelpViews:
        return {u"Select name from sysobjects  "
                u" where type = 'V' "
                u" order by name;",
                u"sp_help"};
    case CatalogRoutine::kHelpAllViews:
        return {u"Select name from sysobjects  "
                u" where type in ('V','S') "
                u" order by name;",
                u"sp_help"};
    default:
        return {};
    }
}

} // namespace

GeneratedStatements BuildObjectStatements(CatalogRoutine routine, IQueryConnection& main, IMessageSink& sink,
                                          const SqlQuoting& quoting)
{
    GeneratedStatements built;
    const NameRoutine names = RoutineFor(routine);
    // An empty list query means the routine builds nothing here, so nothing is run on the
    // connection.
    if (names.listQuery.empty())
        return built;
    auto statement = main.NewStatement();
    if (!SqlSucceeded(statement->Execute(std::u16string(names.listQuery)))) {
        sink.ShowMessage(u"Failure when looking up sysobjects name " + statement->ErrorMessage(),
                         IMessageSink::MB_OK);
        return built;
    }
    // Only the first column is bound; it holds the object name of each fetched row.
    statement->BindColumns(1);
    for (;;) {
        const SQLRETURN rc = statement->Fetch();
        if (rc == SQL_NO_DATA)
            break;
        if (!SqlSucceeded(rc)) {
            sink.ShowMessage(u"Failure when looking up sysobjects Name " + statement->ErrorMessage(),
                             IMessageSink::MB_OK);
            break;
        }
        // For sp_help and a table named orders this gives exec sp_help 'orders';, with the name
        // passed through LiteralText under the given quoting.
        const std::u16string call = u"exec " + std::u16string(names.procedure) + u" '" +
                                    LiteralText(statement->Column(0), quoting) + u"';";
        // Each call goes on a new line of its own, so the text begins with a newline and has a
        // blank after each call.
        built.text += u"\n" + call + u" ";
        built.statements.push_back(call);
    }
    return built;
}

} // namespace Zentrova
