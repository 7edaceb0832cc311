#pragma once

#include "app/workspace/CatalogQueries.h"
#include "app/workspace/IMessageSink.h"
#include "app/workspace/QueryStatement.h"
#include "app/workspace/SqlTextScanner.h"

#include <string>
#include <vector>

namespace Zentrova {

// What an object-name routine built: one stored-procedure call per object name, each a
// statement of its own ending in ";", and the text that shows them one per line. The run road
// runs the statements as they are; the names inside them are never cut, stripped or expanded.
struct GeneratedStatements
{
    std::u16string text;
    std::vector<std::u16string> statements;
};

// The SQL Server routines of the Show and System menus (kHelpIndex, kSpaceUsed and the four
// kHelp... routines): read the object names from the system tables on the main connection and
// build one call per name, each name a literal as the quoting reads it. A failed look-up is reported through
// the sink ("Failure when looking up sysobjects name " or "... Name " + the driver's message) and keeps what
// was built so far.
GeneratedStatements BuildObjectStatements(CatalogRoutine routine, IQueryConnection& main, IMessageSink& sink,
                                          const SqlQuoting& quoting = {});

} // namespace Zentrova
