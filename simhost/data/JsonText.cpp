#include "simhost/data/JsonText.h"

#include "platform/base/Error.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sim {

std::string LineAndColumn(const std::string& text, size_t offset) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

namespace {

[[noreturn]] void FailAt(const std::string& text, const std::string& file, size_t offset,
                         const std::string& what) {
    throw kv::Error(file + ", " + LineAndColumn(text, offset) + ": " + what);
}

// One pass over the text before the library sees it: nesting depth and number range.
// Strings are skipped (a bracket or a digit inside one means nothing); anything else
// malformed is left to the parser, which reports it with its position.
void CheckDepthAndNumbers(const std::string& text, const std::string& file) {
    int depth = 0;
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                FailAt(text, file, i,
                       "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
            ++i;
        } else if (c == ']' || c == '}') {
            --depth;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t start = i;
            while (i < n && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-' ||
                             text[i] == '+' || text[i] == '.' || text[i] == 'e' || text[i] == 'E'))
                ++i;
            std::string number = text.substr(start, i - start);
            errno = 0;
            double v = std::strtod(number.c_str(), nullptr);
            if (!std::isfinite(v) || (errno == ERANGE && std::fabs(v) > 1))
                FailAt(text, file, start, "the number " + number + " is out of range");
        } else {
            ++i;
        }
    }
}

} // namespace

nlohmann::json ParseJsonText(const std::string& text, const std::string& file) {
    CheckDepthAndNumbers(text, file);
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The library's message starts with its own prefix; keep what follows "error".
        std::string msg = e.what();
        auto at = msg.find("syntax error");
        FailAt(text, file, e.byte ? e.byte - 1 : 0, at == std::string::npos ? msg : msg.substr(at));
    } catch (const nlohmann::json::exception& e) {
        throw kv::Error(file + ": " + e.what());
    }
}

} // namespace sim
