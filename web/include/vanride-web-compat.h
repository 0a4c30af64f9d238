// Included first in every file of the browser build: the parts of C++20 the
// game uses that the browser's C++ library (emscripten's, from LLVM 13)
// does not have yet, each given only where the library lacks it.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>
#include <type_traits>
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
// Numbers of the command line, scripts and records: from_chars for floating
// point, as the standard has it (no leading blank or '+', no hexadecimal
// without asking, the value left alone on an error), done with strtod in the
// page's "C" locale.
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
namespace std {
namespace vanride_compat {
template <class T>
from_chars_result floatFromChars(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !(*p == '.' || (*p >= '0' && *p <= '9') || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
        return {first, errc::invalid_argument};
    // "0x.." reads as the 0 before the x, as the general format does.
    string text(first, (p + 1 < last && *p == '0' && (p[1] == 'x' || p[1] == 'X')) ? p + 1 : last);
    char* end = nullptr;
    errno = 0;
    const T read = is_same_v<T, float> ? strtof(text.c_str(), &end) : strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = read;
    return {stop, errc{}};
}
}  // namespace vanride_compat
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return vanride_compat::floatFromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return vanride_compat::floatFromChars(first, last, value);
}
}  // namespace std
#endif
