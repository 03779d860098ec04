// Shared pieces of the libFuzzer entry points.
#pragma once

#include "fuzz/doc_checks.h"

#include <string>

namespace fuzz_support {

// A private folder for the files of one fuzzing process, made on first use
// under $TMPDIR (or /tmp) and removed with its files when the process ends.
const doc_checks::Workspace& workspace();

// A failed check aborts, so libFuzzer keeps the input as a finding.
void require(const std::string& failure);

}  // namespace fuzz_support
