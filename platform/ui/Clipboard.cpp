#include "platform/ui/Clipboard.h"

namespace ui {

std::string TClipboard::AsText() const {
    return FHasText ? FText : std::string();
}

void TClipboard::SetAsText(const std::string& text) {
    FText = text;
    FHasText = true;
}

void TClipboard::Clear() {
    FText.clear();
    FHasText = false;
}

bool TClipboard::HasText() const {
    return FHasText;
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

} // namespace ui
