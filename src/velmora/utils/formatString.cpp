#include "velmora/utils/formatString.h"

#include <string>
#include <string_view>

#include "velmora/native/TypeError.h"

namespace velmora::utils {

namespace {

// Matcher for the global pattern \{i\} (the placeholder for index i): every
// occurrence, left to right, without overlap. Placeholders cannot overlap, as
// each one starts with "{" and holds no other brace. Linear in the text.
std::string replaceEvery(std::string_view text, std::string_view placeholder,
                         std::string_view replacement) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(placeholder); at != std::string_view::npos;
         at = text.find(placeholder, from)) {
        out.append(text, from, at - from);
        out.append(replacement);
        from = at + placeholder.size();
    }
    out.append(text, from);
    return out;
}

}  // namespace

namespace detail {

native::NullableString formatValues(const native::NullableString& format,
                                    std::span<const native::Value> args) {
    if (args.empty()) return format;
    if (!format) throw native::TypeError::nullReference();
    std::string text = *format;
    for (std::size_t i = 0; i < args.size(); ++i)
        text = replaceEvery(text, "{" + std::to_string(i) + "}", args[i].toString());
    return text;
}

}  // namespace detail

}  // namespace velmora::utils
