/*
 * Wraps dlopen, dlsym and dlclose: the constructor opens the library or throws, Symbol looks names
 * up in the open handle, and Close or the destructor releases it once, the handle set to null so
 * that a moved-from or closed object does nothing.
 */
#include "OdbcClientLib/DynamicLibrary.h"

#include <dlfcn.h>
#include <stdexcept>
#include <utility>

namespace Zentrova {
namespace {

std::string LoaderMessage()
{
    // dlerror gives null when no error is pending, hence the fallback text.
    const char* message = ::dlerror();
    return message ? message : "unknown error";
}

} // namespace

DynamicLibrary::DynamicLibrary(const std::string& name) : m_name(name)
{
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifdef DORVEX_KEEP_LIBRARIES_LOADED
    // Under the leak checker: a library unloaded before the process ends leaves its globals'
    // memory unreachable, reported as leaks.
    flags |= RTLD_NODELETE;
#endif
    m_handle = ::dlopen(name.c_str(), flags);
    if (!m_handle)
        throw std::runtime_error("Error loading " + name + ": " + LoaderMessage());
}

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_name(std::move(other.m_name)), m_handle(std::exchange(other.m_handle, nullptr))
{}

void* DynamicLibrary::Symbol(const char* name, std::string* error) const
{
    if (!m_handle)
        return nullptr;
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (!address && error)
        *error = LoaderMessage();
    return address;
}

void DynamicLibrary::Close() noexcept
{
    if (m_handle)
        ::dlclose(std::exchange(m_handle, nullptr));
}

} // namespace Zentrova
