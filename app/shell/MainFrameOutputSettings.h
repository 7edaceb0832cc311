#pragma once

#include <cstdint>
#include <string>

namespace Zentrova {

// The output settings that the main frame keeps for the connection windows: set by the
// command line for this run only (nothing is written to the settings file). Every new
// connection window copies the line end; the window that runs a batch reads the rest.
struct MainFrameOutputSettings
{
    std::int32_t maximumRows = 999999999;
    bool appendOutput = false;
    std::u16string rowPrefix;
    std::u16string rowPostfix;
    std::u16string logFileName;
    std::u16string outputFileName;
    std::u16string delimiter;
    std::u16string lineEnd;
    bool byteOrderMark = false;
    std::u16string replacementCharacters;
    // Files are written as UTF-16: the "File_Format" setting "UNICODE", or the command line's
    // unicode switch for this run.
    bool unicodeFiles = false;
};

} // namespace Zentrova
