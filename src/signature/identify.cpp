#include "signature/signature.h"
#include "signature/signature_file.h"

namespace vexa {
namespace {

// The best-scoring name so far: held, or too long to hold and copied from
// the signature file when printed.
struct BestName {
    std::string text = "Unknow!";
    bool in_file = false;
    std::int64_t offset = 0;
    std::uint64_t length = 0;
};

void TakeName(BestName& best, const SignatureLine& line) {
    best.in_file = line.NameLength > line.Name.size();
    best.text = line.Name;
    best.offset = line.NameOffset;
    best.length = line.NameLength;
}

void WriteFinalLine(Output& out, const BestName& best, SignatureFile& sig) {
    WriteText(out, "Comp/Enc/Pack  : ");
    if (best.in_file) {
        WriteFileBytes(out, sig, best.offset, best.length);
    } else {
        WriteText(out, best.text);
    }
    EndLine(out);
}

}  // namespace

void IdentifyCodeDump(Output& out, const CodeDump& code) {
    BestName best;
    std::uint64_t best_count = 0;
    SignaturePattern pattern;
    pattern.fill(' ');

    SignatureFile sig;
    if (OpenSignatureFile(sig)) {
        LineScan scan;
        while (!SignatureFileEnded(sig)) {
            // Most lines fail at their first bytes: those are passed over
            // without a full parse.
            SkipLinesScoringNothing(sig, code);
            if (SignatureFileEnded(sig)) break;
            StartLineScan(scan, &code, NextLineOffset(sig));
            // A line cut short by a failed read is not scored.
            if (!ReadTextLine(sig, scan)) break;
            const std::optional<SignatureLine> line = FinishLineScan(scan);
            if (!line) continue;
            BuildSignaturePattern(*line, code, pattern);
            const std::uint64_t match_count = MatchCount(*line, pattern, code);
            if (match_count > best_count) {
                best_count = match_count;
                TakeName(best, *line);
            }
        }
        // A name too long to hold is still read from the open file.
        if (best.in_file) {
            WriteFinalLine(out, best, sig);
            CloseSignatureFile(sig);
            return;
        }
        CloseSignatureFile(sig);
    }
    WriteFinalLine(out, best, sig);
}

}  // namespace vexa
