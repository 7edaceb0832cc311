#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// One change of the editor's text: at position, remove a number of characters and insert a
// text. A list of edits applies in order, each position counted in the text as the edits
// before it left it.
struct TextEdit
{
    int position = 0;
    int removed = 0;
    std::u16string inserted;

    bool operator==(const TextEdit&) const = default;
};

struct LineCommentEdits
{
    std::vector<TextEdit> edits;
    // Where the caret goes afterwards (no selection).
    int caret = 0;
};

// The editor's line commands on its plain text, whose lines are separated by "\n", and the
// selection [selectionStart, selectionEnd). The lines taken run from the line of the
// selection's start to the line of the character before its end: a selection that ends at
// the start of a line does not take that line, and an empty selection at the start of a line
// takes none.

// Puts "--" at the start of each line taken. The caret goes after the last line's text; with
// no line taken, two characters on from the selection's end.
LineCommentEdits CommentLines(std::u16string_view text, int selectionStart, int selectionEnd);

// Removes "--" from the start of each line taken (a "--" after blanks stays). The caret goes
// to the old selection start.
LineCommentEdits UncommentLines(std::u16string_view text, int selectionStart, int selectionEnd);

// Applies the edits to the text.
void ApplyEdits(std::u16string& text, const std::vector<TextEdit>& edits);

} // namespace Zentrova
