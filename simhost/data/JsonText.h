#pragma once
// JSON read from outside files (GeoWorkspaces, legends, query files). The JSON library
// parses any depth, but dumping, copying and every walk of ours over the tree recurse;
// a hostile file 100,000 levels deep would end in a stack overflow. Its numbers
// outside the range of a double come back as the library's bare message. Reading
// through here refuses both with the file and the line and column.
#include <nlohmann/json_fwd.hpp>

#include <string>

namespace sim {

// Deeper than any workspace, legend or query file we write (a legend nests a few
// levels per sub-entry); shallow enough that every recursive walk stays far from
// the end of the stack.
inline constexpr int kMaxJsonDepth = 256;

// Throws kv::Error "FILE, line L, column C: what is wrong" for broken JSON, nesting
// deeper than kMaxJsonDepth, or a number no double holds.
nlohmann::json ParseJsonText(const std::string& text, const std::string& file);

// "line L, column C" of the byte at `offset` (0-based) in `text`.
std::string LineAndColumn(const std::string& text, size_t offset);

} // namespace sim
