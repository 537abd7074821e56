#pragma once
// Symbol files (*.fsm): named point symbols as small vector drawings, in a text
// format of our own, UTF-8, one statement per line:
//
//   FSM 1                          first line: format and version
//   # a comment                    (blank lines and comments are ignored)
//   symbol Baum                    starts a symbol; the name is the rest of the line
//   line -1 0 1 0                  open line through x y pairs
//   area -0.5 -0.5 0.5 -0.5 0 0.8  closed, filled polygon
//   circle 0 0 0.5                 circle outline: centre x y, radius
//   disc 0 0 0.2                   filled circle
//   end                            ends the symbol
//
// Coordinates lie in the symbol's design square from -1 to 1 (y up); a style's
// size scales that square. Names are compared exactly.
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct SymbolShape {
    enum Kind { Line, Area, Circle, Disc } What = Line;
    std::vector<double> Coords; // x y pairs; for circles x y r
};

struct SymbolDrawing {
    std::string Name;
    std::vector<SymbolShape> Shapes;
};

struct SymbolFile {
    std::vector<SymbolDrawing> Symbols;
    const SymbolDrawing* Find(const std::string& name) const; // null when absent
};

// Throws kv::Error "FILE, line N: what is wrong" for a damaged file.
SymbolFile ParseSymbolFile(const std::string& text, const std::string& file);
// Reads a symbol file from a local path; kv::Error "symbol file not found: PATH".
SymbolFile ReadSymbolFile(const std::string& localPath, const std::string& shownName);
std::string SymbolFileText(const SymbolFile& file);

// The symbol files read so far, by local path (re-read when the file changed).
std::shared_ptr<const SymbolFile> CachedSymbolFile(const std::string& localPath,
                                                   const std::string& shownName);

} // namespace sim
