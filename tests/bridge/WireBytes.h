#pragma once

#include "OdbcBridgeCommonLib/BufferView.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Dorvex::Test {

using Bytes = std::vector<std::uint8_t>;

// What a write leaves in a buffer of the given size.
inline Bytes Written(const std::function<void(Zentrova::BufferView&)>& write, std::size_t size = 256)
{
    Bytes buffer(size, 0xCC);
    Zentrova::BufferView view(buffer.data(), buffer.size());
    write(view);
    buffer.resize(size - view.Remaining());
    return buffer;
}

// The text of the exception a call throws, checked to be of the given type.
template <typename Exception> std::string ThrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected exception type: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

inline const std::string kRead149 = "Precondition failed at OdbcBridgeCommonLib\\BufferView:149";
inline const std::string kLimit182 = "Precondition failed at OdbcBridgeCommonLib\\BufferView:182";

} // namespace Dorvex::Test
