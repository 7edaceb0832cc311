#pragma once

#include <exception>
#include <utility>

namespace Zentrova {

// Runs an action when it leaves scope unless disarmed. An exception thrown by the action
// is swallowed only while another exception is unwinding through the guard; otherwise it
// propagates out of the destructor.
template <typename Action> class ScopeExitThatSwallowsExceptions
{
public:
    explicit ScopeExitThatSwallowsExceptions(Action action)
        : m_action(std::move(action)), m_exceptionsAtArming(std::uncaught_exceptions())
    {}

    ScopeExitThatSwallowsExceptions(ScopeExitThatSwallowsExceptions&& other) noexcept
        : m_action(std::move(other.m_action)), m_exceptionsAtArming(other.m_exceptionsAtArming),
          m_armed(std::exchange(other.m_armed, false))
    {}

    ScopeExitThatSwallowsExceptions(const ScopeExitThatSwallowsExceptions&) = delete;
    ScopeExitThatSwallowsExceptions& operator=(const ScopeExitThatSwallowsExceptions&) = delete;
    ScopeExitThatSwallowsExceptions& operator=(ScopeExitThatSwallowsExceptions&&) = delete;

    ~ScopeExitThatSwallowsExceptions() noexcept(false)
    {
        if (!m_armed)
            return;
        m_armed = false;
        try {
            m_action();
        } catch (...) {
            if (std::uncaught_exceptions() > m_exceptionsAtArming)
                return;
            throw;
        }
    }

    void Disarm() noexcept { m_armed = false; }

private:
    Action m_action;
    int m_exceptionsAtArming;
    bool m_armed = true;
};

template <typename Action>
[[nodiscard]] ScopeExitThatSwallowsExceptions<Action> MakeScopeExitThatSwallowsExceptions(Action action)
{
    return ScopeExitThatSwallowsExceptions<Action>(std::move(action));
}

} // namespace Zentrova
