/*
 * Refuses an object that another user owns, or one whose mode grants any bit to group or others:
 * 0600 passes and 0640 fails.
 */
#include "platform/KernelObjectCheck.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace Zentrova::Platform {

void CheckPrivateObject(const struct stat& status)
{
    if (status.st_uid != ::geteuid())
        throw std::system_error(EPERM, std::generic_category(), "owned by another user");
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::system_error(EACCES, std::generic_category(), "open to other users");
}

} // namespace Zentrova::Platform
