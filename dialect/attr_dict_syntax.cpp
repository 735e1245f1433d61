//===- attr_dict_syntax.cpp - Attribute dictionaries of custom forms ------===//

#include "dialect/attr_dict_syntax.h"

#include <string>

namespace vextal::tensor {

// Notes the location before parsing moves past the dictionary, then runs the op name's
// inherent-attribute check, whose errors start there. Without a dictionary the check still runs on
// result.attributes.
ParseResult parseAttrDictWithInherentCheck(OpAsmParser &parser, OperationState &result) {
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseOptionalAttrDict(result.attributes))
    return failure();
  std::string prefix = "'" + result.name.getStringRef().str() + "' op ";
  return result.name.verifyInherentAttrs(result.attributes,
                                         [&]() { return parser.emitError(loc) << prefix; });
}

} // namespace vextal::tensor
