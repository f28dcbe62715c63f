// A scan record as a text line: the path and the name, or the failure.
#include "image/little_endian.h"
#include "output/format.h"
#include "scan/scan_fields.h"

namespace vexa {

void AppendText(std::string& out, const ScanRecord& r) {
    AppendTextField(out, r.path);
    out += ": ";
    if (r.image) {
        AppendTextField(out, r.signature);
    } else {
        AppendTextField(out, r.status);
        if (!r.reason.empty()) {
            out += " (";
            AppendTextField(out, r.reason);
            out += ')';
        }
    }
    out += '\n';
}

}  // namespace vexa
