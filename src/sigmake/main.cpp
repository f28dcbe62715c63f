// vexa-sigmake: derives signature lines from sample files and prints them
// on standard output, with a summary on standard error.
// Usage: vexa-sigmake [OPTION...] NAME [FILE|DIR...] [--against FILE|DIR...]
#include "companion/tool_front.h"
#include "sigmake/front.h"

int main(int argc, char** argv) {
    return vexa::RunTool(vexa::MakerProgram(), argc, argv, vexa::ParseMakerOptions, vexa::RunMaker);
}
