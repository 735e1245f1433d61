//===- support.h - Every support header -------------------------*- C++ -*-===//

#ifndef VEXTAL_SUPPORT_SUPPORT_H
#define VEXTAL_SUPPORT_SUPPORT_H

#include "vextal/support/allocator.h"
#include "vextal/support/array_ref.h"
#include "vextal/support/casting.h"
#include "vextal/support/chunked_vector.h"
#include "vextal/support/dense_map.h"
#include "vextal/support/dense_map_info.h"
#include "vextal/support/dense_set.h"
#include "vextal/support/error_handling.h"
#include "vextal/support/file_buffer.h"
#include "vextal/support/function_ref.h"
#include "vextal/support/hashing.h"
#include "vextal/support/logical_result.h"
#include "vextal/support/raw_ostream.h"
#include "vextal/support/scope_exit.h"
#include "vextal/support/small_vector.h"
#include "vextal/support/stl_extras.h"
#include "vextal/support/string_ref.h"
#include "vextal/support/type_id.h"

#if __has_include("vextal/support/small_bit_vector.h")
#include "vextal/support/small_bit_vector.h"
#endif
#if __has_include("vextal/support/ap_int.h")
#include "vextal/support/ap_int.h"
#endif
#if __has_include("vextal/support/ap_float.h")
#include "vextal/support/ap_float.h"
#endif

#endif // VEXTAL_SUPPORT_SUPPORT_H
