#pragma once
// Every reader of outside input, fed a byte string: the libFuzzer targets and the
// regression suite (which replays the corpora and every past finding) share this table.
// A reader may refuse its input with kv::Error; anything else that escapes, a crash,
// a hang or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv::fuzz {

struct Reader {
    const char* Name; // also the folder of its corpus and regressions
    void (*Feed)(const std::uint8_t* data, std::size_t size);
};

// Feeds the bytes to the reader, swallowing a kv::Error (a clean refusal).
void FeedReader(const Reader& reader, const std::uint8_t* data, std::size_t size);

std::span<const Reader> Readers();
// The reader of that name, or nullptr.
const Reader* FindReader(std::string_view name);

} // namespace kv::fuzz
