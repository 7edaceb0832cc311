#pragma once

#include <string>

namespace Zentrova {

// A shared library opened by name with dlopen and closed when the owner goes.
class DynamicLibrary
{
public:
    // Opens the library through the system's ordinary search. Throws std::runtime_error
    // "Error loading " + name + ": " + the loader's message when it cannot be opened.
    explicit DynamicLibrary(const std::string& name);
    ~DynamicLibrary();

    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&&) = delete;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    const std::string& Name() const noexcept { return m_name; }

    // The address of an exported name, or null; then *error, when given, receives the
    // loader's message.
    void* Symbol(const char* name, std::string* error = nullptr) const;

    // Closes the library now; the destructor then does nothing.
    void Close() noexcept;

private:
    std::string m_name;
    void* m_handle = nullptr;
};

} // namespace Zentrova
