// Drives the whole run on one input: the bytes before the separator are the
// image, the bytes after it (if any) the signature file. Beyond "no crash",
// it checks what every run must look like, and aborts when it does not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "run/output.h"
#include "run/run.h"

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
        const char* messages[] = {"Usage: Vexa <filename>\r\n", "* Error: File not found!\r\n",
                                  "* Error: unable to open file!\r\n",
                                  "* Error: file too short to be a valid PE!\r\n",
                                  "* Error: file is not an EXE!\r\n", "* Error: file is not a PE!\r\n"};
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // One private directory per process: the run reads the signature file
    // from the current directory.
    char pattern[] = "/tmp/vexa-fuzz-XXXXXX";
    Require(mkdtemp(pattern) != nullptr, "a temporary directory can be made");
    Require(chdir(pattern) == 0, "the temporary directory can be entered");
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
    return 0;
}
