//===- bytecode_test_utils.h - Shared helpers of the bytecode tests -*- C++ -*-===//

#ifndef VEXTAL_UNITTESTS_BYTECODE_BYTECODE_TEST_UTILS_H
#define VEXTAL_UNITTESTS_BYTECODE_BYTECODE_TEST_UTILS_H

#include "vextal/asm/parser.h"
#include "vextal/ir/context.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vextal::bctest {

/// A context with every dialect vextal-opt loads (test dialect included).
std::unique_ptr<VextalContext> makeContext(bool allowUnregistered = false);

/// Parses `text` (null on error, diagnostics swallowed).
OwningOpRef<Operation *> parse(VextalContext *ctx, StringRef text);

/// Bytecode of `op` at `version`; nullopt when the writer refuses.
std::optional<std::string> toBytecode(Operation *op, int64_t version);

/// The text of `op`, with locations; generic when `generic`.
std::string print(Operation *op, bool generic);

} // namespace vextal::bctest

#endif // VEXTAL_UNITTESTS_BYTECODE_BYTECODE_TEST_UTILS_H
