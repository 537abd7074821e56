#pragma once
// Deep copies of legend entries and of everything that hangs off them: styles of
// every kind, symbols re-loaded from their symbol files, colour schemes, ranges and
// unique values. Sources are read late-bound by member name, so an entry of a
// second host instance copies like one of our own; every new object is created by
// the host of the open copy context (the target side).
//
// One copy context spans one CopyLegendEntry call. It holds the target host, the
// scale factor for text and symbol sizes and the memo of symbol files located
// during this copy, so that a missing file is asked for at most once per entry.
//
//     ole::Dispatch copy = CopyLegendEntry(app, source, "", 2.0);  // none: unknown kind
#include "platform/automation/Dispatch.h"
#include "services/GMUtilities.h"

#include <string>

namespace kv {

// --- copy context ------------------------------------------------------------------

// Opens the copy context: drops a host still held, takes `app`, stores the scale
// factor and starts an empty symbol-file memo. Fails (leaving no context open) for
// a missing host or a scale factor that is not a finite number above 0.
void OpenCopyContext(const TGMApplication& app, double scaleFactor);
// Closes the copy context; safe when none is open or when it ran already.
void ReleaseCopyContext();
// A new object by ProgID: made by the context's host while a context is open,
// otherwise by plain creation through the registry.
ole::Dispatch CreateHostObject(const std::string& progId);
// The open context's scale factor (1 when none is open).
double CopyScaleFactor();

// --- styles, colour schemes, ranges, unique values -----------------------------------

// A deep copy of a style of any known kind; none for none or an unknown kind. A
// style that contains itself is refused with kv::Error.
ole::Dispatch CopyStyle(const ole::Dispatch& source);
// A copy of a one-dimensional array of numbers with every element, from its lower
// bound on, multiplied by the scale; kv::Error for anything else.
ole::Variant ScaleSequence(const ole::Variant& sequence);
// The path to use for a symbol file: as it is when it exists, else the one found
// before in this copy, the default symbol folder, or the user's choice.
std::string ResolveSymbolFile(const std::string& path);
void CopyColorSchemes(const ole::Dispatch& source, const ole::Dispatch& target);
void CopyColorScheme(const ole::Dispatch& source, const ole::Dispatch& target);
void CopyRange(const ole::Dispatch& source, const ole::Dispatch& target);
void CopyUniqueValue(const ole::Dispatch& source, const ole::Dispatch& target);

// --- legend entries ------------------------------------------------------------------

// A detached copy of `source`, made inside its own copy context (closed on every
// path); none when the entry's kind is not one we copy.
ole::Dispatch CopyLegendEntry(const TGMApplication& app, const ole::Dispatch& source,
                              const std::string& attributeField, double scaleFactor);
// The feature-class part of an entry title ("Parzellen by Nutzung" -> "Parzellen").
std::string GetFeatureClassFromTitle(const std::string& title);

} // namespace kv
