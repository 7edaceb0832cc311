/*
 * Closes any descriptor already owned, then takes the new one.
 */
#include "platform/FileDescriptor.h"

#include <unistd.h>

namespace Zentrova::Platform {

void FileDescriptor::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

} // namespace Zentrova::Platform
