#pragma once

#include <string>

// Runs a text through a connection window's run road as the editor's command string.
class IEditorTextRunner
{
public:
    virtual ~IEditorTextRunner() = default;

    virtual void RunEditorText(const std::u16string& text) = 0;
};
