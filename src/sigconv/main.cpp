// vexa-sigconv: converts a userdb signature database into signature file
// lines on standard output, with a summary on standard error; with --check
// it tells what in a signature file will not mean what its author wrote.
// Usage: vexa-sigconv [FILE]          (standard input when FILE is absent or "-")
//        vexa-sigconv --check FILE
#include "companion/tool_front.h"
#include "sigconv/sigconv_run.h"

int main(int argc, char** argv) {
    return vexa::RunTool(vexa::SigconvProgram(), argc, argv, vexa::ParseSigconvRequest, vexa::RunSigconv);
}
