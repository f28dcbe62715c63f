// A scan record as a text line: the path and the name, or the failure.
#include "image/little_endian.h"
#include "output/format.h"
#include "scan/scan_fields.h"

namespace vexa {

void AppendText(std::string& out, const ScanRecord& r, const RecordFields& fields) {
    AppendTextField(out, r.path);
    out += ": ";
    if (r.image) {
        AppendTextField(out, r.signature);
        if (fields.toolchain && r.toolchain_read) {
            // [NAME VERSION], and with --explain the facts that gave it.
            const std::string text = ToolchainText(r.toolchain);
            out += " [";
            AppendTextField(out, text.empty() ? "toolchain unknown" : text);
            if (fields.explain) {
                // The first fact follows a colon and later ones a semicolon, so facts a and b give
                // [TEXT: a; b], and no facts give plain [TEXT].
                const char* separator = ": ";
                for (const std::string& fact : r.toolchain.evidence) {
                    out += separator;
                    AppendTextField(out, fact);
                    separator = "; ";
                }
            }
            out += ']';
        }
        if (fields.explain && r.explained && r.why.best.line != 0) {
            out +=
                " (line " + std::to_string(r.why.best.line) + ", score " + std::to_string(r.why.best.count);
            if (r.why.next.line != 0) {
                out += "; next line " + std::to_string(r.why.next.line) + ", score " +
                       std::to_string(r.why.next.count) + ": ";
                AppendTextField(out, r.why.next.name);
            }
            out += ')';
        }
    } else {
        AppendTextField(out, r.status);
        if (!r.found.reason.empty()) {
            out += " (";
            AppendTextField(out, r.found.reason);
            out += ')';
        }
    }
    if (fields.hash && r.hashed) out += " sha256:" + Sha256Hex(r.sha256);
    // Hash fields follow image and failure records alike; a record neither hashed nor given a hash
    // failure adds nothing here.
    if (fields.hash && !r.hashed && !r.hash_failure.empty()) {
        out += " (no sha256: ";
        AppendTextField(out, r.hash_failure);
        out += ')';
    }
    out += '\n';
}

}  // namespace vexa
