#pragma once
// Small helpers shared by the search windows: the text of a field value as a
// cell or list entry shows it, and the emptied result grid.
#include "platform/automation/Variant.h"
#include "platform/ui/Controls.h"

#include <string>

namespace kv {

// A field value as text in the user's regional format: numbers with the regional
// decimal separator, dates in the short date format (with the time only when it is
// not midnight), Booleans as "True"/"False". Empty, null and error values give
// the empty text, unless `strict` is set: then they are a conversion error.
std::string FieldText(const ole::Variant& value, bool strict);

// Leaves a result grid with its header row and one empty row below it.
void ResetGrid(ui::TStringGrid* grid);

} // namespace kv
