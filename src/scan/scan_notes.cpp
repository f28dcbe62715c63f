#include "scan/scan_notes.h"

#include "platform/platform.h"
#include "scan/scan.h"

namespace vexa {

void NoteLine(Notes& notes, const std::string& text) {
    if (notes.silent) return;
    const std::lock_guard<std::mutex> hold(notes.lock);
    // A progress line is cleared first; the next update draws it again.
    WriteStandardError(std::string(notes.progress_shown ? "\r\x1b[K" : "") + "vexa-scan: " + text + "\n");
    notes.progress_shown = false;
}

void Note(Notes& notes, const std::string& path, const SkipReason& why) {
    {
        const std::lock_guard<std::mutex> hold(notes.lock);
        if (TallySkip(notes.skips, why, true) > kNotesShownOfAKind) return;
    }
    std::string line;
    AppendTextField(line, path);
    NoteLine(notes, line + ": " + why.note);
}

void CountSkip(Notes& notes, const SkipReason& why) {
    const std::lock_guard<std::mutex> hold(notes.lock);
    TallySkip(notes.skips, why, false);
}

void ShowProgress(Notes& notes, const std::string& line) {
    const std::lock_guard<std::mutex> hold(notes.lock);
    WriteStandardError(line);
    notes.progress_shown = true;
}

void ClearProgress(Notes& notes) {
    const std::lock_guard<std::mutex> hold(notes.lock);
    if (notes.progress_shown) WriteStandardError("\r\x1b[K");
    notes.progress_shown = false;
}

}  // namespace vexa
