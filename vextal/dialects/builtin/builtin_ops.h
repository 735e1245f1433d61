//===- builtin_ops.h - builtin.module ---------------------------*- C++ -*-===//
//
// `builtin.module` holds one block of operations without a terminator and
// prints as `module {` ... `}` (with ` attributes {...}` before the body when
// it has attributes); the assembly library reads and writes that form.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_BUILTIN_BUILTIN_OPS_H
#define VEXTAL_DIALECTS_BUILTIN_BUILTIN_OPS_H

#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/op_traits.h"

#include "vextal/dialects/builtin/builtin_ops.h.inc"

#endif // VEXTAL_DIALECTS_BUILTIN_BUILTIN_OPS_H
