/*
 * Takes the environment's locale, then switches only LC_CTYPE to C.UTF-8 when the codeset is not
 * UTF-8.
 */
#include "platform/TextLocale.h"

#include <clocale>
#include <cstring>

#include <langinfo.h>

namespace Zentrova::Platform {

void UseEnvironmentLocaleWithUtf8Text()
{
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace Zentrova::Platform
