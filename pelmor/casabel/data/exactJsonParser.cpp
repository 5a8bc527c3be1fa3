/*
 * Parses one complete JSON text into a value, with each double read again from its own characters.
 * The parser walks the text and calls the handler, which pushes scalars, keys and strings on a
 * value stack and folds them into arrays and objects as these end. The finished root is released
 * from that stack only after the whole input has been accepted.
 */
#include "pelmor/casabel/data/exactJsonParser.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/error.hpp>
#include <boost/json/value_stack.hpp>

namespace json = boost::json;

namespace pelmor::casabel {
namespace {

using boost::system::error_code;

// Builds the value as Boost.JSON's own parser does; only doubles are read differently.
class ExactHandler {
public:
    // The parser requires these four limits of its handler and reports an error beyond them.
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    json::value_stack stack;

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) { return true; }
    // The n keys and values pushed last become one object: {"a":0.5} pushes the key, then the
    // double, and arrives here with n = 1.
    bool on_object_end(std::size_t n, error_code&) {
        stack.push_object(n);
        return true;
    }
    bool on_array_begin(error_code&) { return true; }
    bool on_array_end(std::size_t n, error_code&) {
        stack.push_array(n);
        return true;
    }
    bool on_key_part(json::string_view s, std::size_t, error_code&) {
        stack.push_chars(s);
        return true;
    }
    bool on_key(json::string_view s, std::size_t, error_code&) {
        stack.push_key(s);
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, error_code&) {
        stack.push_chars(s);
        return true;
    }
    bool on_string(json::string_view s, std::size_t, error_code&) {
        stack.push_string(s);
        return true;
    }
    bool on_number_part(json::string_view s, error_code&) {
        number_.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, json::string_view, error_code&) {
        // An integer may have left parts behind: 12 split into "1" and "2" leaves "1", which would
        // turn a following 0.5 into "10.5".
        number_.clear();
        stack.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, json::string_view, error_code&) {
        number_.clear();
        stack.push_uint64(u);
        return true;
    }
    bool on_double(double d, json::string_view s, error_code&) {
        // Here s is only the last piece of the number, so the text is complete only once it is
        // appended.
        number_.append(s.data(), s.size());
        double exact = 0.0;
        const char* last = number_.data() + number_.size();
        const auto [end, error] = std::from_chars(number_.data(), last, exact);
        // Out of range: Boost.JSON's own answer (an infinity or a zero) stands.
        stack.push_double(error == std::errc() && end == last ? exact : d);
        number_.clear();
        return true;
    }
    bool on_bool(bool b, error_code&) {
        stack.push_bool(b);
        return true;
    }
    bool on_null(error_code&) {
        stack.push_null();
        return true;
    }
    bool on_comment_part(json::string_view, error_code&) { return true; }
    bool on_comment(json::string_view, error_code&) { return true; }

private:
    std::string number_;  // the text of the number being read, when it arrives in parts
};

}  // namespace

json::value parseJsonExactly(std::string_view text, error_code& ec) {
    json::basic_parser<ExactHandler> parser(json::parse_options{});
    parser.handler().stack.reset();
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    // The parser stops after the first complete value, so for "1 2" the unread 2 shows up only as
    // used being short of the size.
    if (!ec && used < text.size()) {
        ec = json::error::extra_data;
    }
    // release() below needs exactly one finished value on the stack.
    if (!ec && !parser.done()) {
        ec = json::error::incomplete;
    }
    if (ec) {
        return nullptr;
    }
    return parser.handler().stack.release();
}

}  // namespace pelmor::casabel
