#pragma once
// Map pictures written to files: SVG streamed as it is drawn, PNG and PDF painted
// through Qt, chosen by the file's extension.
#include <string>

namespace sim {

struct MapPicture;

// Writes the map of `picture`, `widthPx` wide, with its legend beside it when it has
// one. ".png" and ".pdf" (in any letter case) are painted through Qt, anything else
// is SVG. Throws kv::Error naming the file when it cannot be written.
void WritePicture(const MapPicture& picture, const std::string& path, int widthPx = 1000);

// The quality map PNG files are written with: zlib's level 2 instead of its default 6.
// The same pixels; an overview of 100,000 parcels encodes in a third of the time to a
// file 1 % larger, the demo map to one 8 % larger.
inline constexpr int MapPngQuality = 70;

// Painting text needs a GUI application object: one is created when none runs, on
// the offscreen platform when no display is set.
void EnsureGuiApplication();

} // namespace sim
