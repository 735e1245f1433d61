//===- operation_state.h - Everything needed to create an op ----*- C++ -*-===//
//
// Builders fill an OperationState; Operation::create turns it into an
// operation. The state owns its regions and, when created through
// `getOrAddProperties`, its properties record.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OPERATION_STATE_H
#define VEXTAL_IR_OPERATION_STATE_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/location.h"
#include "vextal/ir/operation_name.h"
#include "vextal/ir/region.h"
#include "vextal/ir/value.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

#include <cassert>
#include <memory>

namespace vextal {

class OperationState {
public:
  /// Kept packed until read as a Location.
  DeferredLocation location;
  OperationName name;
  SmallVector<Value, 4> operands;
  SmallVector<Type, 4> types;
  NamedAttrList attributes;
  SmallVector<std::unique_ptr<Region>, 1> regions;
  /// A properties dictionary from the generic form, converted at creation.
  Attribute propertiesAttr;

  OperationState(DeferredLocation location, OperationName name);
  OperationState(DeferredLocation location, StringRef name);
  OperationState(DeferredLocation location, OperationName name, ValueRange operands,
                 TypeRange types, ArrayRef<NamedAttribute> attributes = {});
  ~OperationState();
  OperationState(const OperationState &) = delete;
  OperationState &operator=(const OperationState &) = delete;

  VextalContext *getContext() const { return location.getContext(); }

  void addOperands(ValueRange newOperands);
  void addTypes(TypeRange newTypes);
  void addAttribute(StringRef attrName, Attribute attr) { attributes.append(attrName, attr); }
  void addAttribute(StringAttr attrName, Attribute attr) { attributes.append(attrName, attr); }
  void addAttributes(ArrayRef<NamedAttribute> newAttributes) {
    attributes.append(newAttributes.begin(), newAttributes.end());
  }
  /// Adds an empty region and returns it.
  Region *addRegion();
  void addRegion(std::unique_ptr<Region> &&region);
  void addRegions(MutableArrayRef<std::unique_ptr<Region>> newRegions);

  /// The properties record of type T, created value-initialised (every
  /// field null, every count 0) and owned by the state on first use.
  template <typename T> T &getOrAddProperties() {
    if (!properties) {
      properties = new T();
      propertiesDeleter = [](void *p) { delete static_cast<T *>(p); };
      propertiesID = TypeID::get<T>();
    }
    assert(propertiesID == TypeID::get<T>() && "properties of another type");
    return *static_cast<T *>(properties);
  }
  /// Uses `record` (not owned; it must outlive the creation) as the initial
  /// properties; it is copied into the operation.
  template <typename T> void useProperties(T &record) {
    releaseProperties();
    properties = &record;
    propertiesID = TypeID::get<T>();
  }
  OpaqueProperties getRawProperties() const { return OpaqueProperties(properties); }
  bool hasProperties() const { return properties != nullptr; }

private:
  void releaseProperties();

  void *properties = nullptr;
  void (*propertiesDeleter)(void *) = nullptr;
  TypeID propertiesID;
};

} // namespace vextal

#endif // VEXTAL_IR_OPERATION_STATE_H
