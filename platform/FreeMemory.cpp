/*
 * Trims glibc's heap to hand free pages back; elsewhere it does nothing.
 */
#include "platform/FreeMemory.h"

#include <malloc.h>

namespace Zentrova::Platform {

void ReleaseFreeMemory() noexcept
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace Zentrova::Platform
