#pragma once
// TUpdateSymbolPath re-points every symbol-file reference in the legend of the
// active map view to a new folder, keeping file and symbol names. It asks for
// the folder with the path and transfer window (TfrmSelectPath).
//
//     TUpdateSymbolPath updater(nullptr);
//     updater.SetGeoMedia(app);
//     updater.Execute();
//
// Hosts up to version 5 reference symbols through symbol objects in the styles;
// from version 6 on style definitions hold them as the text "file;symbol" in
// their "Source" property. A host failure during the walk ends it with the
// host's error; what was rewritten before stays rewritten.
#include "platform/ui/Component.h"
#include "services/GMUtilities.h"

#include <string>

namespace kv {

class TUpdateSymbolPath : public ui::TComponent {
public:
    explicit TUpdateSymbolPath(ui::TComponent* AOwner);

    const TGMApplication& GeoMedia() const { return FGeoMedia; }
    void SetGeoMedia(const TGMApplication& app) { FGeoMedia = app; }

    // Shows the path window and, when it is confirmed, rewrites the references;
    // the active map view is redrawn unless the walk failed. Without an active map
    // window a confirmed path ends in a kv::Error naming the cause.
    void Execute();

private:
    void UpdateLegacyLegendEntry(const ole::Dispatch& entry);
    void UpdateStyle(const ole::Dispatch& style);
    void UpdateStyle(const ole::Dispatch& style, const std::string& kind);
    void UpdateSymbolOf(const ole::Dispatch& style);
    ole::Variant UpdateSymbol(const ole::Dispatch& symbol);
    void UpdateLegendEntry(const ole::Dispatch& entry);
    void UpdateStyleDefinition(const ole::Dispatch& definition);
    void UpdateSymbolDefinition(const ole::Dispatch& definition);

    TGMApplication FGeoMedia;
    std::string FNewPath;
};

// The folder as it is joined to symbol file names: a folder typed without a
// closing separator gets a backslash; an empty text stays empty.
std::string CompleteSymbolFolder(const std::string& folder);

} // namespace kv
