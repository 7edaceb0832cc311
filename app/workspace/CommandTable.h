#pragma once

#include "app/workspace/CommandEnabling.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

namespace Zentrova {

// One owner's commands: for each command id its handler and, where it has one, the rule for
// its enabling and check mark. Whether the owner handles a command, running it and showing it
// all come from the same row, so a command is added by one call to Add.
class CommandTable
{
public:
    using Handler = std::function<void()>;

    // Adds a row. An id already in the table or an empty handler is a programming error
    // (std::logic_error). Without a rule the command is enabled and has no check mark.
    CommandTable& Add(int id, Handler handler, CommandRule rule = {});
    // Rows for several ids that share the handler and the rule.
    CommandTable& Add(std::initializer_list<int> ids, const Handler& handler, const CommandRule& rule = {});

    bool Handles(int id) const noexcept { return m_rows.count(id) != 0; }
    // Runs the command's handler; false when the table has no row for it.
    bool Run(int id) const;
    // The command's state by its rule; nullopt when the table has no row for it.
    std::optional<CommandUi> Update(int id, const CommandContext& context) const;
    // The ids of the rows, in ascending order.
    std::vector<int> Ids() const;

private:
    struct Row
    {
        Handler handler;
        CommandRule rule;
    };

    std::map<int, Row> m_rows;
};

// The owners a command passes on its way, first to last (the active connection window's
// tables, then the main frame's, then the application's): the first table with a row for the
// command runs it and gives its state; a command no table handles is greyed.
class CommandRoute
{
public:
    CommandRoute() = default;
    explicit CommandRoute(std::vector<const CommandTable*> tables) : m_tables(std::move(tables)) {}

    void Append(const CommandTable& table) { m_tables.push_back(&table); }

    // The first table that handles the command; null when none does.
    const CommandTable* Owner(int id) const noexcept;
    bool Handles(int id) const noexcept { return Owner(id) != nullptr; }
    // Runs the command in its owner; false when no table handles it.
    bool Run(int id) const;
    CommandUi Update(int id, const CommandContext& context) const;

private:
    std::vector<const CommandTable*> m_tables;
};

} // namespace Zentrova
