/*
 * Keeps a local text copy and passes every change to the installed backend, whose system clipboard
 * wins on reads when it answers.
 */
#include "platform/ui/Clipboard.h"

#include "platform/ui/Backend.h"

namespace ui {

// With a window system the clipboard is the system's, shared with other programs.
std::string TClipboard::AsText() const {
    std::string text;
    if (Backend* b = CurrentBackend(); b && b->ClipboardText(text)) return text;
    return FHasText ? FText : std::string();
}

void TClipboard::SetAsText(const std::string& text) {
    FText = text;
    FHasText = true;
    if (Backend* b = CurrentBackend()) b->ClipboardChanged(text);
}

void TClipboard::Clear() {
    FText.clear();
    FHasText = false;
    if (Backend* b = CurrentBackend()) b->ClipboardChanged(std::string());
}

bool TClipboard::HasText() const {
    std::string text;
    // With a backend, an empty system clipboard counts as no text; locally, an empty string that
    // was set still counts.
    if (Backend* b = CurrentBackend(); b && b->ClipboardText(text)) return !text.empty();
    return FHasText;
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

} // namespace ui
