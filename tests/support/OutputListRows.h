#pragma once

#include "app/workspace/OutputListModel.h"

#include <string>
#include <vector>

namespace Dorvex::Test {

// Every row of an output list, its cells joined by "|".
inline std::vector<std::u16string> OutputListRows(const Zentrova::OutputListModel& list)
{
    std::vector<std::u16string> rows;
    for (int r = 0; r < list.RowCount(); ++r) {
        std::u16string text;
        const auto& cells = list.Row(r);
        for (std::size_t c = 0; c < cells.size(); ++c)
            text += (c ? u"|" : u"") + cells[c];
        rows.push_back(std::move(text));
    }
    return rows;
}

} // namespace Dorvex::Test
