#include "legend/LegendUtilities.h"

#include "platform/base/Error.h"

namespace kv {

namespace {
[[noreturn]] void NotYet() { throw Error("not yet"); }
} // namespace

void OpenCopyContext(const TGMApplication&, double) { NotYet(); }
void ReleaseCopyContext() {}
ole::Dispatch CreateHostObject(const std::string&) { NotYet(); }
double CopyScaleFactor() { return 1.0; }
ole::Dispatch CopyStyle(const ole::Dispatch&) { NotYet(); }
ole::Variant ScaleSequence(const ole::Variant&) { NotYet(); }
std::string ResolveSymbolFile(const std::string&) { NotYet(); }
void CopyColorSchemes(const ole::Dispatch&, const ole::Dispatch&) { NotYet(); }
void CopyColorScheme(const ole::Dispatch&, const ole::Dispatch&) { NotYet(); }
void CopyRange(const ole::Dispatch&, const ole::Dispatch&) { NotYet(); }
void CopyUniqueValue(const ole::Dispatch&, const ole::Dispatch&) { NotYet(); }
ole::Dispatch CopyLegendEntry(const TGMApplication&, const ole::Dispatch&, const std::string&,
                              double) {
    NotYet();
}
std::string GetFeatureClassFromTitle(const std::string&) { NotYet(); }

} // namespace kv
