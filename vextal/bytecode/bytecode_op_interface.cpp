//===- bytecode_op_interface.cpp - Op properties in bytecode --------------===//
//
// The interface is header-only so that generated op code needs no link to
// this library; this file checks that the header stands alone.

#include "vextal/bytecode/bytecode_op_interface.h"
