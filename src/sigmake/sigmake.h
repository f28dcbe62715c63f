// The signature maker's parts, for the programs and tests that use them
// all: reading samples (sample.h), decoding and masking (mask.h), deriving
// lines (derive.h) and choosing the lines worth printing (choose.h).
#pragma once

#include "sigmake/choose.h"
#include "sigmake/derive.h"
#include "sigmake/mask.h"
#include "sigmake/sample.h"
#include "signature/line_rules.h"
