/*
 * Keeps each owner's commands in a map keyed by id and routes a command along a list of tables,
 * first to last, so the first table with a row both runs it and decides its enabling. A command no
 * table has falls back to UnhandledCommandUi. The route keeps only pointers to its tables, so each
 * table must outlive the route that lists it.
 */
#include "app/workspace/CommandTable.h"

#include <stdexcept>
#include <string>

namespace Zentrova {

CommandTable& CommandTable::Add(int id, Handler handler, CommandRule rule)
{
    if (!handler)
        throw std::logic_error("command " + std::to_string(id) + " has no handler");
    // emplace never overwrites, so a second row for an id fails the insert and throws instead of
    // silently replacing the first handler.
    if (!m_rows.emplace(id, Row{std::move(handler), std::move(rule)}).second)
        throw std::logic_error("command " + std::to_string(id) + " is already in the table");
    return *this;
}

CommandTable& CommandTable::Add(std::initializer_list<int> ids, const Handler& handler,
                                const CommandRule& rule)
{
    // Each id gets its own copy of the handler and rule; a repeated id throws after the earlier
    // ids of the list are already in the table.
    for (int id : ids)
        Add(id, handler, rule);
    return *this;
}

bool CommandTable::Run(int id) const
{
    const auto found = m_rows.find(id);
    if (found == m_rows.end())
        return false;
    // A copy: the handler may change the table's owner.
    const Handler handler = found->second.handler;
    handler();
    return true;
}

std::optional<CommandUi> CommandTable::Update(int id, const CommandContext& context) const
{
    const auto found = m_rows.find(id);
    if (found == m_rows.end())
        return std::nullopt;
    // A row added without a rule is always enabled and has no check mark.
    if (!found->second.rule)
        return CommandUi{true, std::nullopt};
    return found->second.rule(context);
}

std::vector<int> CommandTable::Ids() const
{
    std::vector<int> ids;
    ids.reserve(m_rows.size());
    for (const auto& row : m_rows)
        ids.push_back(row.first);
    return ids;
}

const CommandTable* CommandRoute::Owner(int id) const noexcept
{
    for (const CommandTable* table : m_tables) {
        if (table->Handles(id))
            return table;
    }
    return nullptr;
}

bool CommandRoute::Run(int id) const
{
    const CommandTable* owner = Owner(id);
    return owner && owner->Run(id);
}

CommandUi CommandRoute::Update(int id, const CommandContext& context) const
{
    // Owner only returns a table that handles the id, so that table's Update always has a value to
    // dereference.
    if (const CommandTable* owner = Owner(id))
        return *owner->Update(id, context);
    return UnhandledCommandUi(id);
}

} // namespace Zentrova
