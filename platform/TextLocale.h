#pragma once

namespace Zentrova::Platform {

// Takes the environment's locale for the C library and makes its text encoding UTF-8 (C.UTF-8
// when the environment names another or none). Drivers and the driver manager turn wide text
// into narrow text through it, so a statement's non-ASCII text reaches them unchanged.
void UseEnvironmentLocaleWithUtf8Text();

} // namespace Zentrova::Platform
