#include "app/workspace/StatementSplitter.h"

#include "CommonNonMfcLib/Contract.h"

#include <algorithm>

namespace Zentrova {
namespace {

bool SentWithoutTerminator(const DbmsKindFlags& flags, bool firstStatement)
{
    return flags.m_bOracle || flags.m_bIngres || flags.m_bProgress || flags.m_bIbm || flags.m_bSunbelt ||
           flags.m_bUnknownDbms || (firstStatement && flags.m_bSqlServer);
}

} // namespace

int FindStatementTerminator(std::u16string_view script)
{
    // The quotes before a ";" are counted once, from where the last count ended; the text
    // after a ";" is searched only when the ";" stands inside a literal.
    std::size_t from = 0;
    std::size_t counted = 0;
    std::size_t quotes = 0;
    for (;;) {
        const std::size_t semicolon = script.find(u';', from);
        if (semicolon == std::u16string_view::npos)
            return -1;
        quotes += static_cast<std::size_t>(std::count(script.begin() + static_cast<std::ptrdiff_t>(counted),
                                                      script.begin() + static_cast<std::ptrdiff_t>(semicolon),
                                                      u'\''));
        counted = semicolon;
        if (quotes % 2 == 0)
            return static_cast<int>(semicolon);
        const std::size_t nextQuote = script.find(u'\'', semicolon);
        if (nextQuote == std::u16string_view::npos)
            return static_cast<int>(semicolon);
        from = nextQuote;
    }
}

std::u16string CutStatement(std::u16string_view script, int position, const DbmsKindFlags& flags,
                            bool firstStatement)
{
    Precondition(position >= 0 && static_cast<std::size_t>(position) < script.size(),
                 {"app\\workspace\\StatementSplitter", __LINE__});
    const auto length =
        static_cast<std::size_t>(position) + (SentWithoutTerminator(flags, firstStatement) ? 0 : 1);
    return std::u16string(script.substr(0, length));
}

} // namespace Zentrova
