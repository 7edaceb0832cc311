#pragma once

#include "app/workspace/IMessageSink.h"

#include <deque>
#include <string>
#include <vector>

namespace Dorvex::Test {

// Records every message box and answers from a queue of prepared answers, or with the
// style's default button once the queue is empty.
class RecordingMessageSink : public Zentrova::IMessageSink
{
public:
    struct Message
    {
        std::u16string text;
        unsigned style = 0;
        bool operator==(const Message&) const = default;
    };

    int ShowMessage(const std::u16string& text, unsigned style) override
    {
        messages.push_back({text, style});
        if (answers.empty())
            return DefaultAnswer(style);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& message : messages)
            texts.push_back(message.text);
        return texts;
    }

    std::vector<Message> messages;
    std::deque<int> answers;
};

} // namespace Dorvex::Test
