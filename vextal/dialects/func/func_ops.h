//===- func_ops.h - func.func and func.return -------------------*- C++ -*-===//
//
//   func.func @name(%a: T, %b: U) -> (R, S) attributes {...} { body }
//   func.func @decl(T, U) -> R                      (a declaration: no body)
//   func.return %a, %b : R, S
//
// The signature lives in the `function_type` property and the name in
// `sym_name`; the entry block's arguments are the function's arguments.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_FUNC_FUNC_OPS_H
#define VEXTAL_DIALECTS_FUNC_FUNC_OPS_H

#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/op_traits.h"

#include "vextal/dialects/func/func_ops.h.inc"

#endif // VEXTAL_DIALECTS_FUNC_FUNC_OPS_H
