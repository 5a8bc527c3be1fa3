#pragma once

#include <string_view>
#include <vector>

namespace pelmor::casabel {

// One member of a JSON object as it stands in the text: the key with its quotes, and the value.
struct JsonMemberSpan {
    std::string_view key;
    std::string_view value;
};

// The elements of a JSON array and the members of a JSON object, as spans of the text itself with
// the white space around them left out, so that a part can be kept and written back byte for byte.
// The text must be one valid JSON array (object) with nothing around it but white space; anything
// else gives an empty result.
std::vector<std::string_view> jsonArrayElements(std::string_view array);
std::vector<JsonMemberSpan> jsonObjectMembers(std::string_view object);

}  // namespace pelmor::casabel
