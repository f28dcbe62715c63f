/*
 * Prepares output and the allocation guard first, then runs the report and returns FinishRun's
 * status.
 */
#include "output/output.h"
#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
    vexa::PrepareOutput();
    vexa::GuardAllocations("vexa", 1);
    vexa::Output out;
    const int result = vexa::RunVexa(vexa::ArgumentText(argc, argv), out);
    return vexa::FinishRun(out, result);
}
