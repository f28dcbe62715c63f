// The identification: every line of "VEXA.SIG" scored against the code
// dump, the best name printed on the last line of the report.
//
// How the reader works, and why: signature files run to millions of lines,
// nearly all of which fail at their first byte, so the file is read in
// blocks of 64 KiB, and one vector pass over each block marks its CRs and
// commas as bits (block_marks). Every line that lies whole in the block is
// then scored in place by ScoreWholeLine, which reads the usual
// two-character tokens directly and stops at the first byte token that
// disagrees with the code: a line costs a few bytes, not a parse. Only a
// line that reaches the end of a block (it crosses into the next, or its
// LF may be there, or it is the last line without a line end) goes through
// the streaming LineScan, which takes its bytes in pieces of any size and
// holds at most the first 64 KiB of its name. The two apply the same rules
// and the tests and the fuzz target compare both with a plain whole-line
// reading.
#include "signature/signature.h"
#include "signature/signature_file.h"

namespace vexa {
namespace {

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

void ScoreSignatureFile(SignatureFile& sig, const CodeDump& code, BestName& best) {
    SignaturePattern pattern;
    pattern.fill(' ');
    LineScan scan;
    while (!SignatureFileEnded(sig)) {
        ScoreLinesInBlock(sig, code, best);
        if (SignatureFileEnded(sig)) break;
        StartLineScan(scan, &code, NextLineOffset(sig));
        // A line cut short by a failed read is not scored.
        if (!ReadTextLine(sig, scan)) break;
        const std::optional<SignatureLine> line = FinishLineScan(scan);
        if (!line) continue;
        BuildSignaturePattern(*line, code, pattern);
        const std::uint64_t match_count = MatchCount(*line, pattern, code);
        if (match_count > best.count) {
            best.count = match_count;
            TakeName(best, *line);
        }
    }
}

void IdentifyCodeDump(Output& out, const CodeDump& code) {
    BestName best;
    SignatureFile sig;
    if (OpenSignatureFile(sig)) {
        ScoreSignatureFile(sig, code, best);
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

void ExplainCodeDump(const SignatureText& text, const CodeDump& code, Explanation& why) {
    why = Explanation{};
    SignatureFile sig;
    OpenSignatureText(sig, text);
    SignaturePattern pattern;
    pattern.fill(' ');
    ForEachSignatureLine(sig, &code, [&](std::uint64_t number, const SignatureLine& line) {
        BuildSignaturePattern(line, code, pattern);
        const std::uint64_t count = MatchCount(line, pattern, code);
        if (count > why.best.count) {
            why.next = std::move(why.best);
            why.best = LineScore{number, count, line.Name};
        } else if (count > why.next.count) {
            why.next = LineScore{number, count, line.Name};
        }
    });
}

std::string IdentifyName(const SignatureText& text, const CodeDump& code, bool& matched) {
    BestName best;
    SignatureFile sig;
    OpenSignatureText(sig, text);
    ScoreSignatureFile(sig, code, best);
    matched = best.count > 0;
    if (!best.in_file) return best.text;
    std::string name;
    Output out;
    out.capture = &name;
    WriteFileBytes(out, sig, best.offset, best.length);
    FlushOutput(out);
    return name;
}

}  // namespace vexa
