//===- operation_state.cpp - Everything needed to create an op ------------===//

#include "vextal/ir/operation_state.h"

using namespace vextal;

// Gathers the operands, types, attributes and regions of an operation to be created, appending on
// each add call, and on destruction frees its properties record if it owns one.
OperationState::OperationState(DeferredLocation location, OperationName name)
    : location(location), name(name) {}

OperationState::OperationState(DeferredLocation location, StringRef name)
    : location(location), name(name, location.getContext()) {}

OperationState::OperationState(DeferredLocation location, OperationName name, ValueRange operands,
                               TypeRange types, ArrayRef<NamedAttribute> attributes)
    : location(location), name(name) {
  addOperands(operands);
  addTypes(types);
  addAttributes(attributes);
}

OperationState::~OperationState() { releaseProperties(); }

// A record given to useProperties has no deleter, so it is forgotten, not freed. Clearing all
// three fields lets the next getOrAddProperties start afresh, even with another type.
void OperationState::releaseProperties() {
  if (properties && propertiesDeleter)
    propertiesDeleter(properties);
  properties = nullptr;
  propertiesDeleter = nullptr;
  propertiesID = TypeID();
}

void OperationState::addOperands(ValueRange newOperands) {
  operands.append(newOperands.begin(), newOperands.end());
}

void OperationState::addTypes(TypeRange newTypes) {
  types.append(newTypes.begin(), newTypes.end());
}

Region *OperationState::addRegion() {
  regions.push_back(std::make_unique<Region>());
  // Each region has its own heap allocation, so this pointer stays valid when the vector grows.
  return regions.back().get();
}

void OperationState::addRegion(std::unique_ptr<Region> &&region) {
  regions.push_back(std::move(region));
}

void OperationState::addRegions(MutableArrayRef<std::unique_ptr<Region>> newRegions) {
  // Ownership is moved out element by element, leaving nulls in the caller's array.
  for (std::unique_ptr<Region> &region : newRegions)
    addRegion(std::move(region));
}
