#pragma once

#include "app/workspace/IMessageSink.h"

#include <string>
#include <vector>

namespace Dorvex::Test {

// Keeps the text of every message box and answers with the default button.
class RecordingSink : public Zentrova::IMessageSink
{
public:
    int ShowMessage(const std::u16string& text, unsigned style) override
    {
        texts.push_back(text);
        return DefaultAnswer(style);
    }

    std::vector<std::u16string> texts;
};

} // namespace Dorvex::Test
