// vexa-scan: the report's findings for every file of a tree, one record a
// file, as text, JSON Lines or CSV.
// Usage: vexa-scan [OPTIONS] PATH...
#include "companion/tool_front.h"
#include "scan/scan_options.h"
#include "scan/scan_run.h"

int main(int argc, char** argv) {
    return vexa::RunTool(vexa::ScanProgram(), argc, argv, vexa::ParseScanOptions, vexa::RunScan);
}
