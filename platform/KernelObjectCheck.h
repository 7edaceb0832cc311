#pragma once

#include <sys/stat.h>

namespace Zentrova::Platform {

// Throws std::system_error unless the opened object is owned by this user and private to it:
// EPERM for another owner, EACCES for a mode that lets others in.
void CheckPrivateObject(const struct stat& status);

} // namespace Zentrova::Platform
