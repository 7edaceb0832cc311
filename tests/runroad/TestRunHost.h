#pragma once

#include "app/workspace/IRunHost.h"
#include "app/workspace/IWindowThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Dorvex::Test {

// A run host with a small event loop of its own: posted calls queue up and run on the test's
// thread in RunUntil.
class TestRunHost : public Zentrova::IRunHost, public Zentrova::IWindowThread
{
public:
    void Post(std::function<void()> call) override;

    // Runs posted calls until the predicate holds after a call or the limit passes; returns
    // whether the predicate held.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Posted calls not run yet.
    std::size_t PendingCalls();

    std::u16string EditorSelectedText() override { return selection; }
    std::u16string EditorText() override { return editor; }
    void SetEditorText(const std::u16string& text) override { editor = text; }
    std::u16string CommandString() override { return commandString; }
    void SetCommandString(const std::u16string& text) override { commandString = text; }
    void ShowRunningDialog(const std::u16string& text) override;
    void SetRunningDialogText(const std::u16string& text) override { runningText = text; }
    void CloseRunningDialog() override { runningShown = false; }
    int AskLargeResultChoice() override;
    int ShowMessage(const std::u16string& text, unsigned style) override
    {
        messages.push_back(text);
        return DefaultAnswer(style);
    }
    void SetBusy(bool value) override { busy = value; }
    void RefreshViews() override {}
    void ClearSessionList() override { sessionList = false; }
    void SetSessionList() override { sessionList = true; }
    void RecordHistory(const std::u16string& statement) override { history.push_back(statement); }
    void SetExitCode(int code) override { exitCode = code; }
    void PostAppExit() override { ++exitPosts; }

    std::u16string editor;
    std::u16string selection;
    std::u16string commandString;
    std::u16string runningText;
    bool runningShown = false;
    int runningShows = 0;
    int largeResultAnswer = Zentrova::kLargeResultContinue;
    int largeResultAsked = 0;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> history;
    bool busy = false;
    bool sessionList = false;
    int exitCode = 0;
    int exitPosts = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
};

} // namespace Dorvex::Test
