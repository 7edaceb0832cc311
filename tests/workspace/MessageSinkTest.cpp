/*
 * Checks IMessageSink::DefaultAnswer, which maps a message style to the answer of its default
 * button. It also checks RecordingMessageSink, which answers from its prepared queue before
 * falling back to that default answer.
 */
#include "app/workspace/IMessageSink.h"
#include "tests/workspace/RecordingMessageSink.h"

#include <gtest/gtest.h>

using Zentrova::IMessageSink;

namespace {

TEST(MessageSink, DefaultAnswerIsTheDefaultButton)
{
    // Without a DEFBUTTON flag the first button answers. DEFBUTTON2 and DEFBUTTON3 pick the second
    // and third buttons, and icon flags do not change the result.
    const struct
    {
        unsigned style;
        int answer;
    } cases[] = {
        {IMessageSink::MB_OK | IMessageSink::MB_ICONSTOP, IMessageSink::IDOK},
        {IMessageSink::MB_OKCANCEL, IMessageSink::IDOK},
        {IMessageSink::MB_OKCANCEL | IMessageSink::MB_DEFBUTTON2, IMessageSink::IDCANCEL},
        {IMessageSink::MB_YESNO | IMessageSink::MB_ICONQUESTION, IMessageSink::IDYES},
        {IMessageSink::MB_YESNO | IMessageSink::MB_DEFBUTTON2, IMessageSink::IDNO},
        {IMessageSink::MB_YESNOCANCEL, IMessageSink::IDYES},
        {IMessageSink::MB_YESNOCANCEL | IMessageSink::MB_DEFBUTTON2, IMessageSink::IDNO},
        {IMessageSink::MB_YESNOCANCEL | IMessageSink::MB_DEFBUTTON3, IMessageSink::IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(IMessageSink::DefaultAnswer(c.style), c.answer);
    }
}

TEST(MessageSink, RecordingSinkAnswersPreparedAnswersFirst)
{
    Dorvex::Test::RecordingMessageSink sink;
    sink.answers = {IMessageSink::IDNO};
    IMessageSink& asInterface = sink;
    // The queued IDNO answers the first call. With the queue empty, the second call falls back to
    // MB_YESNO's default, IDYES. Both texts are recorded in the order shown.
    EXPECT_EQ(asInterface.ShowMessage(u"first", IMessageSink::MB_YESNO), IMessageSink::IDNO);
    EXPECT_EQ(asInterface.ShowMessage(u"second", IMessageSink::MB_YESNO), IMessageSink::IDYES);
    EXPECT_EQ(sink.Texts(), (std::vector<std::u16string>{u"first", u"second"}));
}

} // namespace
