#pragma once

#include <string_view>

#include <boost/json/value.hpp>
#include <boost/system/error_code.hpp>

namespace pelmor::casabel {

// Standard JSON parsed as boost::json::parse does, except that every number with a fraction or
// an exponent is read from its text by std::from_chars: Boost.JSON's own reading is not correctly
// rounded, so a written double would not always come back bit for bit. A null value and the
// parser's error on failure.
boost::json::value parseJsonExactly(std::string_view text, boost::system::error_code& ec);

}  // namespace pelmor::casabel
