// Drives the whole run on one input: the bytes before the separator are the
// image, the bytes after it (if any) the signature file, which the checker
// of signature files reads too. Beyond "no crash", it checks what every run
// and every check must look like, and aborts when it does not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "output/output.h"
#include "run/run.h"
#include "scan/scan.h"
#include "sigconv/check.h"
#include "signature/signature.h"

namespace {

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

void WriteWhole(const char* name, std::string_view bytes) {
    FILE* file = std::fopen(name, "wb");
    Require(file != nullptr, "the input files can be written");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void CheckOutput(const std::string& out, int result) {
    const std::string_view banner = "\r\nVexa - Quorvel v1.40b\r\n\r\n";
    Require(out.compare(0, banner.size(), banner) == 0, "the output begins with the banner block");
    Require(EndsWith(out, "\r\n"), "the output ends with a line end");
    Require(result == 0 || result == 1, "the result code is 0 or 1");
    const std::string_view rest = std::string_view(out).substr(banner.size());
    if (result == 1) {
        const char* messages[] = {
            "Usage: Vexa <filename>\r\n",        "* Error: File not found!\r\n",
            "* Error: unable to open file!\r\n", "* Error: file too short to be a valid PE!\r\n",
            "* Error: file is not an EXE!\r\n",  "* Error: file is not a PE!\r\n"};
        bool known = false;
        for (const char* m : messages) known = known || rest == m;
        Require(known, "a failed run ends after exactly four lines");
        return;
    }
    // A name from the signature file never holds a CR, so the final line
    // starts after the last line end before the output's own last one.
    const std::size_t start = out.rfind("\r\n", out.size() - 3);
    Require(start != std::string::npos, "a report has more than one line");
    Require(out.compare(start + 2, 17, "Comp/Enc/Pack  : ") == 0,
            "a complete report ends with the identification line");
    Require(out.find("\r\n\r\nEntry Point RVA: ") != std::string::npos, "a report has its entry point");
}

// The code dump as the report shows it.
vexa::CodeDump ShownCode(const std::string& out) {
    vexa::CodeDump code{};
    const std::size_t at = out.rfind("\r\nCode dump      : ");
    Require(at != std::string::npos, "a report shows its code dump");
    const std::size_t first = at + 19, second = first + 48 + 2 + 17;
    for (std::size_t k = 0; k < vexa::kCodeDumpSize; ++k) {
        const std::size_t place = (k < 16 ? first + 3 * k : second + 3 * (k - 16));
        code[k] = static_cast<std::uint8_t>(std::strtoul(out.substr(place, 2).c_str(), nullptr, 16));
    }
    return code;
}

// The final line by the plainest reading of the signature file: whole lines
// cut by the line-end rules, each parsed completely, scored in order.
std::string ReferenceFinalLine(std::string_view file, bool present, const vexa::CodeDump& code,
                               std::uint64_t* line_count = nullptr,
                               std::uint64_t* signature_count = nullptr) {
    std::string best = "Unknow!";
    std::uint64_t best_count = 0;
    vexa::SignaturePattern pattern;
    pattern.fill(' ');
    std::size_t pos = 0;
    while (present && pos < file.size() && file[pos] != '\x1A') {
        std::size_t end = pos;
        while (end < file.size() && file[end] != '\r' && file[end] != '\x1A') ++end;
        const std::optional<vexa::SignatureLine> line = vexa::ParseSignatureLine(file.substr(pos, end - pos));
        if (line_count != nullptr) *line_count += 1;
        if (line && signature_count != nullptr) *signature_count += 1;
        if (line) {
            vexa::BuildSignaturePattern(*line, code, pattern);
            const std::uint64_t count = vexa::MatchCount(*line, pattern, code);
            if (count > best_count) {
                best_count = count;
                // A name too long to hold is taken from the text itself.
                best = line->NameLength > line->Name.size()
                           ? std::string(file.substr(pos + static_cast<std::size_t>(line->NameOffset),
                                                     static_cast<std::size_t>(line->NameLength)))
                           : line->Name;
            }
        }
        if (end >= file.size() || file[end] == '\x1A') break;
        pos = end + 1;
        if (pos < file.size() && file[pos] == '\n') ++pos;
    }
    return "Comp/Enc/Pack  : " + best + "\r\n";
}

// The checker of signature files on the same bytes: it ends, counts lines
// and signatures as the plain reading does, and its findings add up.
void CheckChecker(std::string_view file) {
    const vexa::FileCheck check = vexa::CheckSignatureFile(file);
    std::uint64_t lines = 0, signatures = 0;
    ReferenceFinalLine(file, true, vexa::CodeDump{}, &lines, &signatures);
    Require(check.lines == lines, "the checker counts the lines the tool reads");
    Require(check.signatures == signatures, "the checker counts the signature lines the tool reads");
    // Every finding is an error, a warning or a note that a directive
    // allowed, and each kind has its own count.
    std::uint64_t errors = 0, warnings = 0, notes = 0;
    for (const vexa::Finding& finding : check.findings) {
        Require(finding.line >= 1 && finding.line <= lines + 1, "a finding names a line of the file");
        Require(finding.text.find_first_of("\r\n") == std::string::npos, "a finding is one line");
        Require(!(finding.error && finding.note), "a note is never an error");
        (finding.error ? errors : finding.note ? notes : warnings) += 1;
    }
    Require(check.errors == errors && check.warnings == warnings && check.allowed == notes,
            "the findings add up");
    const std::string report = vexa::CheckReport(check, "VEXA.SIG");
    Require(!report.empty() && report.back() == '\n', "the report ends with its summary line");
}

// vexa-scan's record of the same file, its signature file loaded once into
// memory: the same failure, or the same code and the same name.
void CheckScanner(const std::string& out, int result, bool has_signatures) {
    vexa::SignatureText text;
    if (has_signatures) Require(vexa::LoadSignatureText("VEXA.SIG", text), "the signature file loads");
    vexa::ScanRecord record;
    vexa::ScanImage("image.exe", false, text, record);
    Require(record.opened, "the scanner opens the image");
    if (result != 0) {
        Require(!record.image && out.find(record.status) != std::string::npos,
                "the scanner fails a file with the report's message");
        return;
    }
    Require(record.image, "the scanner takes what the report takes");
    Require(record.code == ShownCode(out), "the scanner dumps the report's code");
    const std::string last = "Comp/Enc/Pack  : " + record.signature + "\r\n";
    Require(out.size() >= last.size() && out.compare(out.size() - last.size(), last.size(), last) == 0,
            "the scanner names what the report names");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // One private directory per process: the run reads the signature file
    // from the current directory.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vexa-fuzz-XXXXXX";
    Require(mkdtemp(&pattern[0]) != nullptr, "a temporary directory can be made");
    Require(chdir(pattern.c_str()) == 0, "the temporary directory can be entered");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vexa_fuzz::FuzzInput input = vexa_fuzz::SplitInput(data, size);
    WriteWhole("image.exe", input.image);
    if (input.has_signatures) {
        WriteWhole("VEXA.SIG", input.signatures);
    } else {
        unlink("VEXA.SIG");
    }
    std::string out;
    vexa::Output output;
    output.capture = &out;
    const int result = vexa::RunVexa("image.exe", output);
    vexa::FlushOutput(output);
    CheckOutput(out, result);
    if (result == 0) {
        const std::string expected =
            ReferenceFinalLine(input.signatures, input.has_signatures, ShownCode(out));
        Require(out.size() >= expected.size() &&
                    out.compare(out.size() - expected.size(), expected.size(), expected) == 0,
                "the identification agrees with a plain whole-line reading of the signature file");
    }
    if (input.has_signatures) CheckChecker(input.signatures);
    CheckScanner(out, result, input.has_signatures);
    return 0;
}
