//===- context.cpp - VextalContext ----------------------------------------===//

#include "vextal/ir/context.h"

#include "vextal/ir/context_impl.h"
#include "vextal/ir/dialect_table.h"

namespace vextal {

namespace {
// Builds and tears down the context that owns the type and attribute uniquers, and hands out its
// shared services. The constructor fills a cache of parameterless types, common signless integers
// and basic attributes, types first because the boolean attributes are built from a cached type.
// Accessors then forward to the implementation object, while the dialect table is held separately
// so it can be destroyed first.
template <typename T> T getSingletonType(StorageUniquer &uniquer) {
  return T(uniquer.getSingleton<detail::TypeStorage>(TypeID::get<T>()));
}
template <typename T> T getSingletonAttr(StorageUniquer &uniquer) {
  return T(uniquer.getSingleton<detail::AttributeStorage>(TypeID::get<T>()));
}
// Signedness is part of the key, so {32, Signless} and {32, Signed} are distinct types of the same
// width.
IntegerType getSignlessInt(StorageUniquer &uniquer, unsigned width) {
  return IntegerType(uniquer.get<detail::IntegerTypeStorage>(TypeID::get<IntegerType>(),
                                                             {width, IntegerType::Signless}));
}
} // namespace

VextalContext::VextalContext()
    : impl(std::make_unique<detail::VextalContextImpl>(this)),
      dialectTable(std::make_unique<DialectTable>()) {
  detail::VextalContextImpl &state = *impl;
  StorageUniquer &types = state.typeUniquer;
  // The parameterless kinds here share one plain storage class, so only the TypeID tells f32 from
  // f64.
  state.indexType = getSingletonType<IndexType>(types);
  state.f16Type = getSingletonType<Float16Type>(types);
  state.bf16Type = getSingletonType<BFloat16Type>(types);
  state.f32Type = getSingletonType<Float32Type>(types);
  state.f64Type = getSingletonType<Float64Type>(types);
  state.noneType = getSingletonType<NoneType>(types);
  state.tokenType = getSingletonType<TokenType>(types);
  state.int1Type = getSignlessInt(types, 1);
  state.int8Type = getSignlessInt(types, 8);
  state.int16Type = getSignlessInt(types, 16);
  state.int32Type = getSignlessInt(types, 32);
  state.int64Type = getSignlessInt(types, 64);

  StorageUniquer &attrs = state.attributeUniquer;
  state.unitAttr = getSingletonAttr<UnitAttr>(attrs);
  state.unknownLoc = getSingletonAttr<UnknownLoc>(attrs);
  // Needs int1Type set above; the one-bit APInt matches its width.
  state.trueAttr = BoolAttr(IntegerAttr::get(state.int1Type, APInt(1, 1)));
  state.falseAttr = BoolAttr(IntegerAttr::get(state.int1Type, APInt(1, 0)));
  state.emptyDictionary = DictionaryAttr::getWithSorted(this, {});
}

// Delegation completes the cached state before the registry is applied.
VextalContext::VextalContext(const DialectRegistry &registry) : VextalContext() {
  appendDialectRegistry(registry);
}

VextalContext::~VextalContext() {
  // Dialects go first: their destructors may still look at types.
  dialectTable.reset();
  impl.reset();
}

StorageUniquer &VextalContext::getTypeUniquer() { return impl->typeUniquer; }
StorageUniquer &VextalContext::getAttributeUniquer() { return impl->attributeUniquer; }
DiagnosticEngine &VextalContext::getDiagEngine() { return impl->diagEngine; }
AsmHooks &VextalContext::getAsmHooks() { return impl->asmHooks; }

bool VextalContext::isMultithreadingEnabled() {
  return impl->multithreading.load(std::memory_order_relaxed);
}

// Passing false turns threading back on. The flag and the operation allocator's background
// population are switched together.
void VextalContext::disableMultithreading(bool disable) {
  // Relaxed order makes the flag itself atomic but does not order other memory accesses around it.
  impl->multithreading.store(!disable, std::memory_order_relaxed);
  impl->operationAllocator.enableBackgroundPopulation(!disable);
}

ThreadPool &VextalContext::getThreadPool() {
  // The pool is created on first request, and concurrent first callers wait for that one
  // construction. The multithreading flag is not consulted.
  std::call_once(impl->threadPoolOnce, [&] { impl->threadPool = std::make_unique<ThreadPool>(); });
  return *impl->threadPool;
}

detail::ContextMemoryUse detail::getContextMemoryUse(VextalContext *context) {
  VextalContextImpl &impl = context->getImpl();
  ContextMemoryUse use;
  use.operations = impl.operationAllocator.getBytesInUse();
  use.attributes = impl.attributeUniquer.getBytesInUse();
  use.types = impl.typeUniquer.getBytesInUse();
  use.fileLocationTable = getFileLocationTableBytes(*impl.fileLocations);
  return use;
}

} // namespace vextal
