// Builds without a way past the descriptor table (Windows, builds without
// io_uring): every open is the ordinary one.
#include "platform/tool_io.h"

namespace vexa {

bool OpenPastDescriptorTable() { return false; }

bool CanOpenPastDescriptorTable() { return false; }

void KeepOrdinaryOpens(bool /*keep*/) {}

}  // namespace vexa
