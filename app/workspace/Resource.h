/*
 * Numbers every resource, control, status pane and command of the program and holds the data
 * tables that give commands their texts and place them in the menu bar, toolbars and accelerators.
 * Lookup is by number: FindCommandResource scans kCommandResources for an id and returns null when
 * none matches. kMenuBar is read in order, with zero and negative markers for popups, separators
 * and generated lists, and each command entry takes its text from kCommandResources. The toolbar
 * arrays and kAccelerators refer to the same command numbers, so a number changed here changes it
 * in every table.
 */
#pragma once

// Command identifiers, texts and resource numbers of the program. Menus, toolbars and
// accelerators are built from the tables below, so a command keeps one identifier, one menu
// text and one prompt ("status-bar text\ntool tip") wherever it appears.

#include <array>
#include <string_view>

// Resources.
inline constexpr int IDD_ABOUTBOX = 100;
// 128 and 129 also number the strings kProductTitle and kTemplateStrings, so each of these
// resources and its string go together.
inline constexpr int IDR_MAINFRAME = 128; // main frame and product title "Dorvex"
inline constexpr int IDR_SQLTYPE = 129;   // document template and the menu bar
// The resource numbers in this block are all different from each other, and none of them occurs in
// kTreeImageBitmaps.
inline constexpr int IDD_LEGEND = 150;
inline constexpr int IDD_BIG_SQL = 152;
inline constexpr int IDD_MAX_ROWS = 153;
inline constexpr int IDD_DELIMITER = 154;
inline constexpr int IDD_CONNECTION_OPTIONS = 158;
// kMenuBar describes menu 129 alone; this and the other menu numbers here are not part of it.
inline constexpr int IDR_SESSION_MENU = 165;
inline constexpr int IDD_RUNNING = 168;
inline constexpr int IDR_TABLE_MENU = 172;
inline constexpr int IDR_OWNER_MENU = 173;
inline constexpr int IDD_VIEW_SQL = 181;
inline constexpr int IDR_HISTORY_BAR_LARGE = 190;
inline constexpr int IDR_STANDARD_LARGE = 192;
inline constexpr int IDR_HISTORY_BAR = 193;
inline constexpr int IDR_STANDARD = 195;
inline constexpr int IDB_SQL_EDITOR_CAPTION = 197;
inline constexpr int IDB_TABLE_PANE = 198;
inline constexpr int IDB_OUTPUT_PANE = 199;
inline constexpr int IDB_ABOUT = 201;
inline constexpr int IDR_EDITOR_MENU = 203;
inline constexpr int IDR_TABLE_TOOLBAR = 204;

// Strings.
inline constexpr std::u16string_view kProductTitle = u"Dorvex"; // string 128
// Version text without a string number, unlike the title above it.
inline constexpr std::u16string_view kProductVersion = u"0.1";
// Seven fields separated by "\n", the first one empty; the filter text "Sql Files (*.sql)" and the
// extension ".sql" are the fourth and fifth.
inline constexpr std::u16string_view kTemplateStrings = // string 129
    u"\nSql\nSql\nSql Files (*.sql)\n.sql\nKiv.Document\nKiv Document";

// Status-bar panes, in order after the separator pane, and their first texts.
inline constexpr int ID_INDICATOR_CAPS = 59137;
// The key-state panes take 59137 to 59139 and come first after the separator pane.
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;
// The program's own panes take 101 to 103, the same numbers as the strings of their first texts
// below.
inline constexpr int ID_INDICATOR_RUN_STATE = 101;
inline constexpr int ID_INDICATOR_USER = 102;
inline constexpr int ID_INDICATOR_ODBC = 103;
inline constexpr std::u16string_view kRunStateWaiting = u"Waiting ...   ";         // string 101
// Each first text is kept exactly as written, spacing and spelling included.
inline constexpr std::u16string_view kUserUnknown = u"User Id:  Uknown User";      // string 102
inline constexpr std::u16string_view kOdbcUnknown = u"Odbc: Unknown Odbc Connect"; // string 103
// Same value as ID_VIEW_STATUS_BAR, 59393.
inline constexpr int ID_STATUS_BAR = 59393;

// Docking panes of a connection window.
inline constexpr int ID_PANE_TABLE_BROWSER = 32874;
// Pane numbers lie inside the program's command range, 32771 to 32900.
inline constexpr int ID_PANE_OUTPUT = 32875;

// Controls.
inline constexpr int IDC_RUNNING_TEXT = 1031;
inline constexpr int IDC_ABOUT_VERSION = 1042;
inline constexpr int IDC_ABOUT_NOTICE = 1043;
// Control numbers lie between 1003 and 1043 and are all different within this list.
inline constexpr int IDC_BIG_SQL_FIRST_ROWS = 1003;
inline constexpr int IDC_BIG_SQL_LAST_ROWS = 1004;
inline constexpr int IDC_BIG_SQL_ABORT = 1005;
inline constexpr int IDC_MAX_ROWS = 1006;
inline constexpr int IDC_DELIMITER = 1007;
inline constexpr int IDC_ROW_PREFIX = 1027;
inline constexpr int IDC_ROW_POSTFIX = 1028;
inline constexpr int IDC_VIEW_SQL_COPY = 1037;
inline constexpr int IDC_VIEW_SQL_TEXT = 1039;

// The table tree's image list: the bitmap of each image index, index 0 first.
inline constexpr std::array<int, 21> kTreeImageBitmaps{138, 144, 135, 164, 137, 139, 163, 138, 163, 136, 178,
                                                       179, 143, 141, 142, 156, 155, 157, 174, 176, 182};

// Commands of the class library.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
// ID_FILE_PRINT_DIRECT is the one command of this block without an entry in kCommandResources;
// FindCommandResource returns null for it.
inline constexpr int ID_FILE_PRINT_DIRECT = 57608;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_EDIT_CLEAR = 57632;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_FIND = 57636;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_REPLACE = 57641;
inline constexpr int ID_EDIT_SELECT_ALL = 57642;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_WINDOW_ARRANGE = 57649;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
// Has a text entry, but kMenuBar shows the toolbars through kMenuToolbars instead of this command.
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

// Commands of the program.
inline constexpr int ID_SQL_RUN = 32771;
// Every value in this block lies between 32771 and 32900, with gaps, except ID_CUSTOMIZE.
inline constexpr int ID_REFRESH_TABLES_ONLY = 32772;
inline constexpr int ID_LOAD_SQL_SCRIPT = 32773;
// kMenuBar lists the four output modes as List Only, Edit + List, File + List, File Only, which is
// not their numeric order.
inline constexpr int ID_OUT_LIST_ONLY = 32777;
inline constexpr int ID_OUT_FILE_LIST = 32778;
inline constexpr int ID_OUT_EDIT_LIST = 32779;
inline constexpr int ID_TABLE_LEGEND = 32780;
inline constexpr int ID_NEW_SQL_SCRIPT = 32782;
inline constexpr int ID_SET_FILE_DELIMITER = 32784;
inline constexpr int ID_SET_MAX_ROWS = 32786;
inline constexpr int ID_OUT_FILE_ONLY = 32787;
inline constexpr int ID_TOGGLE_VIEW = 32788;
inline constexpr int ID_TOOLS_OPTIONS = 32790;
inline constexpr int ID_CLOSE_FILE = 32791;
inline constexpr int ID_AUTO_QUIT_MAX_ROWS = 32792;
inline constexpr int ID_SHOW_SESSIONS = 32794;
// The trace and session commands have text entries with empty prompts and appear in no menu or
// toolbar table here.
inline constexpr int ID_START_TRACE = 32796;
inline constexpr int ID_STOP_TRACE = 32797;
inline constexpr int ID_KILL_SESSION = 32798;
// Listed in the Sql popup and in kStandardToolbar, with one text entry serving both.
inline constexpr int ID_COMPILE_PLSQL = 32799;
// Has no entry in kCommandResources, kMenuBar, the toolbars or kAccelerators.
inline constexpr int ID_QUERY_DONE = 32800;
// Has a text entry but appears in no menu or toolbar table here.
inline constexpr int ID_ABORT_QUERY = 32801;
inline constexpr int ID_RUN_HISTORY_COMMAND = 32804;
inline constexpr int ID_COPY_FROM_HISTORY = 32805;
inline constexpr int ID_PASTE_TO_HISTORY = 32806;
// Listed in the History popup and first on kHistoryToolbar.
inline constexpr int ID_SHOW_HISTORY_BARS = 32807;
inline constexpr int ID_SHOW_TABLESPACES = 32808;
inline constexpr int ID_SHOW_DB_LINKS = 32809;
inline constexpr int ID_SHOW_SEQUENCES = 32810;
inline constexpr int ID_SHOW_CONSTRAINTS = 32811;
inline constexpr int ID_SHOW_INDEXES = 32812;
inline constexpr int ID_SHOW_GRANTS = 32813;
inline constexpr int ID_SHOW_COLUMNS = 32814;
// The Show and System commands of the same subject often share text and prompt, such as
// ID_SHOW_TABLES and ID_SYSTEM_TABLES; only the popup tells them apart in the menu.
inline constexpr int ID_SHOW_TABLES = 32815;
inline constexpr int ID_SHOW_VIEWS = 32816;
inline constexpr int ID_SYSTEM_USER_SESSIONS = 32817;
inline constexpr int ID_SYSTEM_TABLESPACES = 32818;
inline constexpr int ID_SYSTEM_DB_LINKS = 32819;
inline constexpr int ID_SYSTEM_SEQUENCES = 32820;
inline constexpr int ID_SYSTEM_CONSTRAINTS = 32821;
inline constexpr int ID_SYSTEM_INDEXES = 32822;
inline constexpr int ID_SYSTEM_GRANTS = 32823;
inline constexpr int ID_SYSTEM_COLUMNS = 32824;
inline constexpr int ID_SYSTEM_TABLES = 32825;
inline constexpr int ID_SYSTEM_VIEWS = 32826;
inline constexpr int ID_SHOW_TABLE_SIZES = 32827;
inline constexpr int ID_SYSTEM_TABLE_SIZES = 32828;
inline constexpr int ID_SHOW_USERS = 32829;
inline constexpr int ID_REFRESH_TABLES_AND_COLUMNS = 32830;
// ID_TABLE_SHOW_*, ID_OWNER_SHOW_*, ID_TABLE_DISPLAY_COLUMNS and ID_TABLE_SHOW_CONSTRUCT have no
// entry in kCommandResources, so FindCommandResource returns null for each of them.
inline constexpr int ID_TABLE_SHOW_INDEXES = 32831;
inline constexpr int ID_TABLE_SHOW_CONSTRAINTS = 32832;
inline constexpr int ID_TABLE_SHOW_GRANTS = 32833;
inline constexpr int ID_OWNER_SHOW_TABLES = 32834;
inline constexpr int ID_OWNER_SHOW_INDEXES = 32835;
inline constexpr int ID_OWNER_SHOW_CONSTRAINTS = 32836;
inline constexpr int ID_OWNER_SHOW_GRANTS = 32837;
inline constexpr int ID_TABLE_DISPLAY_COLUMNS = 32838;
inline constexpr int ID_EXECUTE_BLOCK = 32839;
inline constexpr int ID_TABLE_SHOW_CONSTRUCT = 32840;
inline constexpr int ID_SYSTEM_USERS = 32841;
inline constexpr int ID_NARROW_SPLIT = 32842;
inline constexpr int ID_SYSTEM_ROLLBACK_STATS = 32843;
inline constexpr int ID_SYSTEM_ROLLBACK_USERS = 32844;
// 32845 is not used between ID_SYSTEM_ROLLBACK_USERS and ID_SYSTEM_LOCKS_USER.
inline constexpr int ID_SYSTEM_LOCKS_USER = 32846;
inline constexpr int ID_SYSTEM_LOCKS_ALL = 32847;
inline constexpr int ID_SYSTEM_LOCKS_OBJECT = 32848;
inline constexpr int ID_SAVE_HISTORY = 32849;
inline constexpr int ID_LOAD_HISTORY = 32850;
inline constexpr int ID_CLEAR_HISTORY = 32851;
inline constexpr int ID_SAVE_HISTORY_AS = 32852;
inline constexpr int ID_LOAD_HISTORY_FROM = 32853;
// From here to ID_REFRESH_TREE, only ID_REFRESH_MY_TABLES_ONLY and the synonym, help and
// connection commands have text entries; the row count, new line, tree, table query and shift-tab
// commands have none.
inline constexpr int ID_TABLE_ROW_COUNT = 32854;
inline constexpr int ID_INSERT_NEW_LINE = 32856;
inline constexpr int ID_EXPAND_TREE = 32857;
inline constexpr int ID_COLLAPSE_TREE = 32858;
inline constexpr int ID_TABLE_QUERY = 32859;
inline constexpr int ID_SHIFT_TAB = 32860;
inline constexpr int ID_REFRESH_TREE = 32861;
inline constexpr int ID_REFRESH_MY_TABLES_ONLY = 32862;
inline constexpr int ID_SHOW_USER_SYNONYMS = 32863;
inline constexpr int ID_SHOW_PUBLIC_SYNONYMS = 32864;
inline constexpr int ID_HELP_TOPICS = 32866;
inline constexpr int ID_SHOW_CONNECTION_DETAILS = 32867;
inline constexpr int ID_VIEW_LAST_SQL = 32868;
// Bound to F5 in kAccelerators but with no text entry and no menu or toolbar place.
inline constexpr int ID_RERUN_LAST_STATEMENT = 32869;
// Has a text entry and sits on kHistoryToolbar, but in no popup of kMenuBar.
inline constexpr int ID_HISTORY_COMBO = 32870;
inline constexpr int ID_BRIGHT_ICONS = 32871;
inline constexpr int ID_LARGE_ICONS = 32872;
// The theme numbers run 2005 before 2003, while the View popup lists 2003 first.
inline constexpr int ID_THEME_2005 = 32875;
inline constexpr int ID_THEME_2003 = 32877;
inline constexpr int ID_TOGGLE_UNICODE = 32885;
inline constexpr int ID_EDIT_PANE_FONT = 32886;
inline constexpr int ID_OUTPUT_PANE_FONT = 32888;
inline constexpr int ID_TABLE_PANE_FONT = 32889;
// The comment commands and the copy and export commands below have text entries with empty prompts
// and appear in no menu or toolbar table here.
inline constexpr int ID_COMMENT_LINES = 32891;
inline constexpr int ID_UNCOMMENT_LINES = 32892;
// Numbered after the other refresh commands, yet listed third in the Schema popup.
inline constexpr int ID_REFRESH_MY_TABLES_AND_COLUMNS = 32894;
// Listed last in the Schema popup, after a separator.
inline constexpr int ID_TABLE_TOOLBAR_VISIBLE = 32896;
inline constexpr int ID_APPEND_TO_FILE = 32897;
inline constexpr int ID_EXCEL_IT = 32898;
inline constexpr int ID_COPY_SELECTED_ROW = 32899;
inline constexpr int ID_COPY_ALL_ROWS = 32900;
// The one program command outside the 32771 to 32900 block.
inline constexpr int ID_CUSTOMIZE = 35001;

// A command's menu text ("\t" and the key shown beside it) and prompt.
struct CommandResource
{
    // The command number, matched by FindCommandResource.
    int id;
    // "&" marks the mnemonic letter; text after "\t" is the key shown beside the item.
    std::string_view text;
    // Empty in the last eight entries.
    std::string_view prompt;
};

// Each id appears once here; the order does not set menu order, which kMenuBar gives, and
// FindCommandResource would only ever return the first of two entries with one id.
inline constexpr CommandResource kCommandResources[] = {
    {ID_FILE_NEW, "&New Connection\tCtrl+N", "Open a new connection\nNew Connection"},
    {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open a script in a new connection\nOpen"},
    {ID_NEW_SQL_SCRIPT, "New Sql Script", "Start a new SQL script\nNew Sql Script"},
    {ID_LOAD_SQL_SCRIPT, "&Load Sql Script\tCtrl+L", "Load a SQL script into the editor\nLoad Sql Script"},
    {ID_FILE_SAVE, "&Save Sql Script\tCtrl+S", "Save the SQL script\nSave"},
    {ID_FILE_SAVE_AS, "Save Sql &As...", "Save the SQL script under a new name\nSave As"},
    {ID_FILE_PRINT, "&Print...\tCtrl+P", "Print the SQL script\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Show the printed pages\nPrint Preview"},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options\nPrint Setup"},
    {ID_APP_EXIT, "E&xit", "Quit the application\nExit"},
    {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Undo the last action\nUndo"},
    {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste"},
    {ID_EDIT_CLEAR, "&Delete\tDel", "Erase the selection\nDelete"},
    {ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A", "Select the entire text\nSelect All"},
    {ID_EDIT_FIND, "&Find...\tCtrl+F", "Find the specified text\nFind"},
    {ID_EDIT_REPLACE, "R&eplace...\tCtrl+H", "Replace specific text with different text\nReplace"},
    {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar\nToggle StatusBar"},
    {ID_TOGGLE_VIEW, "&Toggle View", "Toggle the Edit View between Full Screen and Split\nToggle View"},
    {ID_THEME_2003, "2003 Theme", "Office 2003 look\n2003 Theme"},
    {ID_THEME_2005, "2005 Theme", "Visual Studio 2005 look\n2005 Theme"},
    {ID_BRIGHT_ICONS, "&Bright Icons", "Draw the icons bright\nBright Icons"},
    {ID_LARGE_ICONS, "&Large Icons", "Show large toolbar icons\nLarge Icons"},
    {ID_NARROW_SPLIT, "&Narrow Split", "Narrow split\nNarrow Split"},
    {ID_EDIT_PANE_FONT, "&Editor Font...", "Choose the font of the SQL editor\nEditor Font"},
    {ID_OUTPUT_PANE_FONT, "&Output Font...", "Choose the font of the output list\nOutput Font"},
    {ID_TABLE_PANE_FONT, "T&able Browser Font...", "Choose the font of the table tree\nTable Browser Font"},
    {ID_CUSTOMIZE, "&Customize", "Customize the toolbars and menus\nCustomize"},
    {ID_SQL_RUN, "&Run\tEsc", "Run the selected or whole SQL script\nRun"},
    {ID_EXECUTE_BLOCK, "&Execute Statement Block",
     "Send the whole script as one statement\nExecute Statement Block"},
    {ID_COMPILE_PLSQL, "&Compile PL/SQL", "Compile a procedure or function\nCompile a procedure or function"},
    {ID_SHOW_SESSIONS, "&Sessions",
     "Show Oracle Users (must be privileged)\nShow Oracle Users (must be privileged)"},
    {ID_VIEW_LAST_SQL, "&View last SQL statement",
     "Show the last executed SQL statement\nView last SQL statement"},
    {ID_SHOW_CONNECTION_DETAILS, "Show connection &details",
     "Show the driver and database of this connection\nShow connection details"},
    {ID_ABORT_QUERY, "Abort Query", "Cancel the executing statement\nAbort Query"},
    {ID_OUT_LIST_ONLY, "Out -> List Only", "Results to the output list\nList Only"},
    {ID_OUT_EDIT_LIST, "Out -> Edit + List", "Results to the editor and the output list\nEdit + List"},
    {ID_OUT_FILE_LIST, "Out -> FIle + List", "Results to a file and the output list\nFile + List"},
    {ID_OUT_FILE_ONLY, "Out -> File Only", "Results to a file only\nFile Only"},
    {ID_CLOSE_FILE, "Close File", "Close the output file\nClose File"},
    {ID_SET_FILE_DELIMITER, "Set File Delimiter",
     "Set the delimiter, prefix and postfix of output rows\nSet File Delimiter"},
    {ID_APPEND_TO_FILE, "Append to File", "Append to an existing output file\nAppend to File"},
    {ID_SET_MAX_ROWS, "Set Max. Rows Returned", "Set the maximum rows of a run\nSet Max. Rows Returned"},
    {ID_AUTO_QUIT_MAX_ROWS, "Auto Quit on Max Rows",
     "Stop at the maximum rows without asking\nAuto Quit on Max Rows"},
    {ID_TOGGLE_UNICODE, "Write all files in UNICODE format", "Write files as UTF-16\nUNICODE files"},
    {ID_SHOW_TABLESPACES, "&Tablespaces", "Show the tablespaces\nshow the tablespaces"},
    {ID_SHOW_TABLE_SIZES, "Ta&ble Sizes", "Show spaces used\nShow table space used"},
    {ID_SHOW_DB_LINKS, "&Db Links", "Show the database links\nShow database links"},
    {ID_SHOW_SEQUENCES, "&Sequences", "Show all sequences\nshow all sequences"},
    {ID_SHOW_CONSTRAINTS, "&Constraints", "Show all constraints\nShow all constraints"},
    {ID_SHOW_USER_SYNONYMS, "User sy&nonyms", "Display  user synonyms\nlist user synonyms"},
    {ID_SHOW_PUBLIC_SYNONYMS, "&Public synonyms", "Show public synonyms\nlist public synonyms"},
    {ID_SHOW_INDEXES, "&Indexes", "Show all indexes\nshow all indexes"},
    {ID_SHOW_GRANTS, "&Grants", "Show all grants\nshow all grants"},
    {ID_SHOW_COLUMNS, "C&olumns", "Show all columns\nshow all columns"},
    {ID_SHOW_TABLES, "T&ables", "Show all tables\nshow all tables"},
    {ID_SHOW_VIEWS, "&Views", "Show all views\nshow all views"},
    {ID_SHOW_USERS, "&Users", "SHow created Users\nShow database users"},
    {ID_SYSTEM_USER_SESSIONS, "&User Sessions",
     "Show Active Users (must be privileged)\nShow Active Users (must be privileged)"},
    {ID_SYSTEM_TABLESPACES, "&Tablespaces", "Show the tablespaces\nshow the tablespaces"},
    {ID_SYSTEM_TABLE_SIZES, "Ta&ble Sizes", "Show spaces used\nShow table space used"},
    {ID_SYSTEM_DB_LINKS, "&Db Links", "Show the database links\nShow database links"},
    {ID_SYSTEM_SEQUENCES, "&Sequences", "Show all sequences\nshow all sequences"},
    {ID_SYSTEM_CONSTRAINTS, "&Constraints", "Show all constraints\nShow all constraints"},
    {ID_SYSTEM_INDEXES, "&Indexes", "Show all indexes\nshow all indexes"},
    {ID_SYSTEM_GRANTS, "&Grants", "Show all grants\nshow all grants"},
    {ID_SYSTEM_COLUMNS, "C&olumns", "Show all columns\nshow all columns"},
    {ID_SYSTEM_TABLES, "T&ables", "Show all tables\nshow all tables"},
    {ID_SYSTEM_VIEWS, "&Views", "Show all views\nshow all views"},
    {ID_SYSTEM_USERS, "Us&ers", "List user names\nlist user names"},
    {ID_SYSTEM_ROLLBACK_STATS, "&Rollback Stats", "Show rollback stats\nRollback stats"},
    {ID_SYSTEM_ROLLBACK_USERS, "R&ollback Users", "Show Rollback users\nrollback users"},
    {ID_SYSTEM_LOCKS_ALL, "Locks &All", "Show all locks\n all locks"},
    {ID_SYSTEM_LOCKS_USER, "&Locks (User)", "Show locks where user info is available\n user locks"},
    {ID_SYSTEM_LOCKS_OBJECT, "Locks Ob&ject", "Show all locked objects\nlocked objects"},
    {ID_REFRESH_TABLES_ONLY, "&Refresh Tables only", "Load the table tree\nRefresh Tables only"},
    {ID_REFRESH_MY_TABLES_ONLY, "Refresh &My Tables only", "Load the user's tables\nRefresh My Tables only"},
    {ID_REFRESH_MY_TABLES_AND_COLUMNS, "Refresh My Tables and &Columns",
     "Load the user's tables with their columns\nRefresh My Tables and Columns"},
    {ID_REFRESH_TABLES_AND_COLUMNS, "Refresh &Tables and Columns",
     "Load the tables with their columns\nRefresh Tables and Columns"},
    {ID_TABLE_TOOLBAR_VISIBLE, "Table Browser Toolbar &Visible",
     "Show the table browser's toolbar\nTable Browser Toolbar"},
    {ID_SAVE_HISTORY, "&Save History", "Save the history\nSave History"},
    {ID_SAVE_HISTORY_AS, "Save History &As ...", "Save the history to a file\nSave History As"},
    {ID_LOAD_HISTORY, "&Load History", "Load the saved history\nLoad History"},
    {ID_LOAD_HISTORY_FROM, "Load History &From ...", "Load the history from a file\nLoad History From"},
    {ID_CLEAR_HISTORY, "Cl&ear History", "Remove every history entry\nClear History"},
    {ID_RUN_HISTORY_COMMAND, "&Run selected History command",
     "Run the selected history entry\nRun selected History command"},
    {ID_COPY_FROM_HISTORY, "&Copy from History", "Copy the selected history entry\nCopy from History"},
    {ID_PASTE_TO_HISTORY, "&Paste to History", "Add the Clipboard text to the history\nPaste to History"},
    {ID_SHOW_HISTORY_BARS, "Show or Hide the History Bars",
     "Show or Hide the History Bars\nShow or Hide the History Bars"},
    {ID_HISTORY_COMBO, "History", "Statements run so far\nHistory"},
    {ID_TOOLS_OPTIONS, "&Options...", "Edit the connection profiles\nOptions"},
    {ID_WINDOW_CASCADE, "&Cascade", "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_WINDOW_ARRANGE, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_HELP_TOPICS, "Help &Topics", "List Help topics\nHelp Topics"},
    {ID_TABLE_LEGEND, "Table Browser &Legend", "Show the table browser's legend\nTable Browser Legend"},
    {ID_APP_ABOUT, "&About Dorvex...", "Display program information, version number and copyright\nAbout"},
    {ID_START_TRACE, "Start &Trace", ""},
    {ID_STOP_TRACE, "&Stop Trace", ""},
    {ID_KILL_SESSION, "&Kill Session", ""},
    {ID_EXCEL_IT, "Excel It", ""},
    {ID_COPY_SELECTED_ROW, "Copy Selected Row", ""},
    {ID_COPY_ALL_ROWS, "Copy All Rows", ""},
    {ID_COMMENT_LINES, "Comment", ""},
    {ID_UNCOMMENT_LINES, "Uncomment", ""},
};

// The command's resource; null for an identifier without one.
constexpr const CommandResource* FindCommandResource(int id) noexcept
{
    // A linear scan in declaration order; being constexpr, it can run at compile time.
    for (const auto& command : kCommandResources) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

// Menu 129 as a flat list: a popup starts with kMenuPopup and its text and ends with
// kMenuPopupEnd; kMenuSeparator separates; any other entry is a command. kMenuToolbars holds
// the toolbars' show/hide items, kMenuWindows the window list.
inline constexpr int kMenuPopup = -1;
inline constexpr int kMenuPopupEnd = -2;
// 0 is also the separator value in the toolbar arrays.
inline constexpr int kMenuSeparator = 0;
// All markers are zero or negative while every command number is positive, so no command is read
// as a marker.
inline constexpr int kMenuToolbars = -3;
inline constexpr int kMenuWindows = -4;

struct MenuEntry
{
    // A marker or a command number.
    int id;
    // Set only on kMenuPopup entries; command entries take their text from kCommandResources.
    std::string_view text = {};
};

// Twelve top-level popups, none nested: each kMenuPopup is closed by kMenuPopupEnd before the next
// one opens, and every command listed has an entry in kCommandResources.
inline constexpr MenuEntry kMenuBar[] = {
    {kMenuPopup, "&File"},
    {ID_FILE_NEW},
    {ID_FILE_OPEN},
    {kMenuSeparator},
    {ID_NEW_SQL_SCRIPT},
    {ID_LOAD_SQL_SCRIPT},
    {ID_FILE_SAVE},
    {ID_FILE_SAVE_AS},
    {kMenuSeparator},
    {ID_FILE_PRINT},
    {ID_FILE_PRINT_PREVIEW},
    {ID_FILE_PRINT_SETUP},
    {kMenuSeparator},
    {ID_APP_EXIT},
    {kMenuPopupEnd},
    {kMenuPopup, "&Edit"},
    {ID_EDIT_UNDO},
    {kMenuSeparator},
    {ID_EDIT_CUT},
    {ID_EDIT_COPY},
    {ID_EDIT_PASTE},
    {ID_EDIT_CLEAR},
    {kMenuSeparator},
    {ID_EDIT_SELECT_ALL},
    {ID_EDIT_FIND},
    {ID_EDIT_REPLACE},
    {kMenuPopupEnd},
    {kMenuPopup, "&View"},
    {kMenuToolbars},
    {ID_VIEW_STATUS_BAR},
    {kMenuSeparator},
    {ID_TOGGLE_VIEW},
    {kMenuSeparator},
    {ID_THEME_2003},
    {ID_THEME_2005},
    {ID_BRIGHT_ICONS},
    {ID_LARGE_ICONS},
    {ID_NARROW_SPLIT},
    {kMenuSeparator},
    {ID_EDIT_PANE_FONT},
    {ID_OUTPUT_PANE_FONT},
    {ID_TABLE_PANE_FONT},
    {kMenuSeparator},
    {ID_CUSTOMIZE},
    {kMenuPopupEnd},
    {kMenuPopup, "&Sql"},
    {ID_SQL_RUN},
    {ID_EXECUTE_BLOCK},
    {ID_COMPILE_PLSQL},
    {kMenuSeparator},
    {ID_SHOW_SESSIONS},
    {ID_VIEW_LAST_SQL},
    {ID_SHOW_CONNECTION_DETAILS},
    {kMenuPopupEnd},
    {kMenuPopup, "O&utput"},
    {ID_OUT_LIST_ONLY},
    {ID_OUT_EDIT_LIST},
    {ID_OUT_FILE_LIST},
    {ID_OUT_FILE_ONLY},
    {ID_CLOSE_FILE},
    {kMenuSeparator},
    {ID_SET_FILE_DELIMITER},
    {ID_APPEND_TO_FILE},
    {ID_SET_MAX_ROWS},
    {ID_AUTO_QUIT_MAX_ROWS},
    {ID_TOGGLE_UNICODE},
    {kMenuPopupEnd},
    {kMenuPopup, "Sh&ow"},
    {ID_SHOW_TABLESPACES},
    {ID_SHOW_TABLE_SIZES},
    {ID_SHOW_DB_LINKS},
    {ID_SHOW_SEQUENCES},
    {ID_SHOW_CONSTRAINTS},
    {ID_SHOW_USER_SYNONYMS},
    {ID_SHOW_PUBLIC_SYNONYMS},
    {ID_SHOW_INDEXES},
    {ID_SHOW_GRANTS},
    {ID_SHOW_COLUMNS},
    {ID_SHOW_TABLES},
    {ID_SHOW_VIEWS},
    {ID_SHOW_USERS},
    {kMenuPopupEnd},
    {kMenuPopup, "S&ystem"},
    {ID_SYSTEM_USER_SESSIONS},
    {ID_SYSTEM_TABLESPACES},
    {ID_SYSTEM_TABLE_SIZES},
    {ID_SYSTEM_DB_LINKS},
    {ID_SYSTEM_SEQUENCES},
    {ID_SYSTEM_CONSTRAINTS},
    {ID_SYSTEM_INDEXES},
    {ID_SYSTEM_GRANTS},
    {ID_SYSTEM_COLUMNS},
    {ID_SYSTEM_TABLES},
    {ID_SYSTEM_VIEWS},
    {ID_SYSTEM_USERS},
    {ID_SYSTEM_ROLLBACK_STATS},
    {ID_SYSTEM_ROLLBACK_USERS},
    {ID_SYSTEM_LOCKS_ALL},
    {ID_SYSTEM_LOCKS_USER},
    {ID_SYSTEM_LOCKS_OBJECT},
    {kMenuPopupEnd},
    {kMenuPopup, "S&chema"},
    {ID_REFRESH_TABLES_ONLY},
    {ID_REFRESH_MY_TABLES_ONLY},
    {ID_REFRESH_MY_TABLES_AND_COLUMNS},
    {ID_REFRESH_TABLES_AND_COLUMNS},
    {kMenuSeparator},
    {ID_TABLE_TOOLBAR_VISIBLE},
    {kMenuPopupEnd},
    {kMenuPopup, "H&istory"},
    {ID_SAVE_HISTORY},
    {ID_SAVE_HISTORY_AS},
    {ID_LOAD_HISTORY},
    {ID_LOAD_HISTORY_FROM},
    {ID_CLEAR_HISTORY},
    {kMenuSeparator},
    {ID_RUN_HISTORY_COMMAND},
    {ID_COPY_FROM_HISTORY},
    {ID_PASTE_TO_HISTORY},
    {kMenuSeparator},
    {ID_SHOW_HISTORY_BARS},
    {kMenuPopupEnd},
    {kMenuPopup, "&Tools"},
    {ID_TOOLS_OPTIONS},
    {kMenuPopupEnd},
    {kMenuPopup, "&Window"},
    {ID_WINDOW_CASCADE},
    {ID_WINDOW_TILE_HORZ},
    {ID_WINDOW_ARRANGE},
    {kMenuWindows},
    {kMenuPopupEnd},
    {kMenuPopup, "&Help"},
    {ID_HELP_TOPICS},
    {ID_TABLE_LEGEND},
    {kMenuSeparator},
    {ID_APP_ABOUT},
    {kMenuPopupEnd},
};

// Toolbar "Standard" (195) and toolbar "History Bar" (193); 0 separates.
inline constexpr int kStandardToolbar[] = {
    ID_FILE_NEW,
    ID_FILE_OPEN,
    ID_FILE_SAVE,
    0,
    ID_EDIT_CUT,
    ID_EDIT_COPY,
    ID_EDIT_PASTE,
    0,
    ID_SQL_RUN,
    ID_EXECUTE_BLOCK,
    ID_COMPILE_PLSQL,
    ID_SHOW_SESSIONS,
    0,
    ID_TOGGLE_VIEW,
    0,
    ID_FILE_PRINT,
    ID_HELP_TOPICS,
};
// Unlike kStandardToolbar, which has four 0 separators, this bar has none; every id in both bars
// has an entry in kCommandResources.
inline constexpr int kHistoryToolbar[] = {
    ID_SHOW_HISTORY_BARS, ID_HISTORY_COMBO, ID_RUN_HISTORY_COMMAND, ID_COPY_FROM_HISTORY, ID_PASTE_TO_HISTORY,
};

// Accelerators: the command and its key in Qt's portable text form.
struct Accelerator
{
    // The command the key runs.
    int id;
    // E.g. "Ctrl+N", "Esc" or "F5".
    std::string_view key;
};

// Ctrl+L, Del, Ctrl+F and Ctrl+H appear after "\t" in menu texts but have no line here;
// ID_RERUN_LAST_STATEMENT has a line here but no menu text.
inline constexpr Accelerator kAccelerators[] = {
    {ID_FILE_NEW, "Ctrl+N"},   {ID_FILE_OPEN, "Ctrl+O"},        {ID_FILE_SAVE, "Ctrl+S"},
    {ID_FILE_PRINT, "Ctrl+P"}, {ID_EDIT_UNDO, "Ctrl+Z"},        {ID_EDIT_CUT, "Ctrl+X"},
    {ID_EDIT_COPY, "Ctrl+C"},  {ID_EDIT_PASTE, "Ctrl+V"},       {ID_EDIT_SELECT_ALL, "Ctrl+A"},
    {ID_SQL_RUN, "Esc"},       {ID_RERUN_LAST_STATEMENT, "F5"},
};
