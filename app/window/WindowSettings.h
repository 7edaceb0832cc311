#pragma once

#include "app/shell/OdbcDsnPickerDsn.h"
#include "app/workspace/OutputModeCommands.h"

#include <string>

// The table tree's switches: list only the user's tables, list tables without their columns
// (cleared when a load ends), and take synonyms and system tables into the list.
struct TableTreeSwitches
{
    bool myTablesOnly = false;
    bool tablesOnly = false;
    bool synonyms = true;
    bool systemTables = true;
};

// What a connection window keeps of the application's connection settings, with its own
// output and table-tree switches. The window holds one, takes it from the application's
// settings, and hands it to its helpers.
struct WindowSettings
{
    // What the window connects with: taken when it is created, then from the logon dialog.
    std::u16string profileName;
    Zentrova::OdbcDsnPickerDsn dataSource;
    std::u16string user;
    std::u16string password;

    // The history commands follow this switch.
    bool history = true;
    Zentrova::OutputSwitches output;
    TableTreeSwitches tables;
};
