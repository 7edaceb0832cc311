/*
 * Cuts a recorded statement into history-entry pieces of bounded length.
 */
#include "app/workspace/HistoryEntryPieces.h"

namespace Zentrova {

std::vector<std::u16string> HistoryEntryPieces(const std::u16string& statement)
{
    std::vector<std::u16string> pieces;
    std::u16string rest = statement;
    while (rest.size() > kHistoryEntryChars) {
        pieces.push_back(rest.substr(0, kHistoryEntryChars));
        // The "--" counts toward the next cut: 2000 characters give 1024, then "--" plus 976.
        rest = u"--" + rest.substr(kHistoryEntryChars);
    }
    pieces.push_back(std::move(rest));
    return pieces;
}

} // namespace Zentrova
