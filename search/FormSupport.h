#pragma once
// Small helpers shared by the search windows: the common dialog frame, the text
// of a field value as a cell or list entry shows it, and the emptied result grid.
#include "platform/automation/Variant.h"
#include "platform/ui/Forms.h"

#include <string>

namespace kv {

// A field value as text in the user's regional format: numbers with the regional
// decimal separator, dates in the short date format (with the time only when it is
// not midnight), Booleans as "True"/"False". Empty, null and error values give
// the empty text, unless `strict` is set: then they are a conversion error.
std::string FieldText(const ole::Variant& value, bool strict);

// The frame every search dialog shares: fixed dialog border with a close box, border
// width 4, sized to its contents, opening at `position`.
void InitDialog(ui::TForm& form, const char* name, const char* caption, ui::TPosition position);

// Leaves a result grid with its header row and one empty row below it.
void ResetGrid(ui::TStringGrid* grid);

} // namespace kv
