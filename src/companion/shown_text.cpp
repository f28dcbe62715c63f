/*
 * Builds message text from raw bytes and counts, leaving control bytes to AppendControlEscaped.
 */
#include "companion/shown_text.h"

#include "output/format.h"

namespace vexa {

std::string ShownText(std::string_view text) {
    std::string shown;
    AppendControlEscaped(shown, text);
    return shown;
}

std::string QuotedText(std::string_view text, std::size_t most) {
    const bool cut = text.size() > most;
    // `most` counts bytes before escaping: a"b cut at 2 shows as "a\""...
    if (cut) text = text.substr(0, most);
    std::string shown = "\"";
    std::size_t plain = 0;  // bytes since the last escaped one, appended in runs
    // The extra pass at k == size flushes the last run.
    for (std::size_t k = 0; k <= text.size(); ++k) {
        if (k < text.size() && text[k] != '"' && text[k] != '\\') {
            ++plain;
            continue;
        }
        // Only source bytes are tested for backslashes, so the one in an added \xNN is not
        // doubled.
        AppendControlEscaped(shown, text.substr(k - plain, plain));
        plain = 0;
        if (k < text.size()) {
            shown += '\\';
            shown += text[k];
        }
    }
    return shown + (cut ? "\"..." : "\"");
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    // Zero takes `many`: "0 files".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace vexa
