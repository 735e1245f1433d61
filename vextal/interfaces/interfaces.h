//===- interfaces.h - Every op interface of the framework -------*- C++ -*-===//

#ifndef VEXTAL_INTERFACES_INTERFACES_H
#define VEXTAL_INTERFACES_INTERFACES_H

#include "vextal/interfaces/cast_interface.h"
#include "vextal/interfaces/destination_style_op_interface.h"
#include "vextal/interfaces/identity_only_interfaces.h"
#include "vextal/interfaces/infer_int_range_interface.h"
#include "vextal/interfaces/infer_type_op_interface.h"
#include "vextal/interfaces/offset_size_stride_interface.h"
#include "vextal/interfaces/parallel_combining_interface.h"
#include "vextal/interfaces/region_branch_interface.h"
#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/interfaces/shaped_dim_op_interface.h"
#include "vextal/interfaces/side_effect_interfaces.h"
#include "vextal/interfaces/value_bounds_op_interface.h"

#endif // VEXTAL_INTERFACES_INTERFACES_H
