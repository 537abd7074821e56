#pragma once
// The one exception type of the system: a failure that carries the text shown to the user.
#include <stdexcept>
#include <string>

namespace kv {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text) : std::runtime_error(text) {}
    const std::string Text() const { return what(); }
};

} // namespace kv
