//===- registration_test.cpp - Attaching the tensor value-bounds models ---===//

#include "value_bounds/value_bounds_models.h"

#include "tensor/tensor_dialect.h"
#include "tensor/tensor_ops.h"
#include "vextal/interfaces/value_bounds_op_interface.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/operation_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vextal::tensor {
namespace {

/// The ops that get a model, in the order they get it (also the order the
/// dialect registers them in).
const std::vector<std::string> kModelledOps = {
    "tensor.cast",         "tensor.collapse_shape", "tensor.dim", "tensor.empty",
    "tensor.expand_shape", "tensor.extract_slice",  "tensor.pad", "tensor.rank"};

/// The tensor ops of `context` that answer ValueBoundsOpInterface, in
/// registration order.
std::vector<std::string> opsWithModels(VextalContext &context) {
  std::vector<std::string> names;
  // Filters on the namespace because the context may list ops of other dialects too. The interface
  // is looked up on the registered name, so no operation is needed, and the names keep the order
  // of the list.
  for (RegisteredOperationName info : getRegisteredOperations(&context))
    if (info.getDialect().getNamespace() == "tensor" && info.hasInterface<ValueBoundsOpInterface>())
      names.push_back(info.getStringRef().str());
  return names;
}

DialectRegistry registryWithModels() {
  // Inserting the dialect lets a context built from this registry load it; the call after it adds
  // only the extension that attaches the models.
  DialectRegistry registry;
  registry.insert<TensorDialect>();
  registerValueBoundsOpInterfaceExternalModels(registry);
  return registry;
}

TEST(TensorValueBoundsRegistration, SecondCallAddsNothing) {
  DialectRegistry registry;
  registerValueBoundsOpInterfaceExternalModels(registry);
  // Fatal on failure, because entry 0 is indexed below.
  ASSERT_EQ(registry.getNumExtensions(), 1u);
  registerValueBoundsOpInterfaceExternalModels(registry);
  EXPECT_EQ(registry.getNumExtensions(), 1u);
  // Tensor is the sole required dialect, so the models do not wait for another dialect to be
  // loaded.
  EXPECT_EQ(registry.getExtensions()[0].second->getRequiredDialects().size(), 1u);
  EXPECT_EQ(registry.getExtensions()[0].second->getRequiredDialects()[0], "tensor");

  // A copy keeps the key, so calling again on the copy adds nothing either.
  DialectRegistry copy;
  registry.appendTo(copy);
  registerValueBoundsOpInterfaceExternalModels(copy);
  EXPECT_EQ(copy.getNumExtensions(), 1u);
}

TEST(TensorValueBoundsRegistration, NoModelsWithoutTheCall) {
  VextalContext context;
  // The baseline: the dialect alone brings no model, so what the later tests find comes from the
  // registration call.
  context.getOrLoadDialect<TensorDialect>();
  EXPECT_TRUE(opsWithModels(context).empty());
}

TEST(TensorValueBoundsRegistration, LoadingAttachesExactlyTheModelledOps) {
  VextalContext context(registryWithModels());
  context.getOrLoadDialect<TensorDialect>();
  // Compares ordered lists, so a missing, extra or displaced op fails.
  EXPECT_EQ(opsWithModels(context), kModelledOps);
}

TEST(TensorValueBoundsRegistration, AppendingAfterLoadingAttachesThem) {
  VextalContext context;
  context.getOrLoadDialect<TensorDialect>();
  // The dialect is already loaded when the extension arrives, so appending has to run it instead
  // of leaving it for a later load.
  context.appendDialectRegistry(registryWithModels());
  EXPECT_EQ(opsWithModels(context), kModelledOps);
}

TEST(TensorValueBoundsRegistration, EachOpGetsOneModel) {
  // Gives the number of interfaces each op has without the models, against which the other context
  // is compared.
  VextalContext plain;
  plain.getOrLoadDialect<TensorDialect>();
  DialectRegistry twice = registryWithModels();
  registerValueBoundsOpInterfaceExternalModels(twice);
  VextalContext context(twice);
  context.getOrLoadDialect<TensorDialect>();
  // Appending the same extension again does not run it again.
  context.appendDialectRegistry(registryWithModels());
  for (const std::string &name : kModelledOps) {
    std::optional<RegisteredOperationName> without = RegisteredOperationName::lookup(name, &plain);
    std::optional<RegisteredOperationName> with = RegisteredOperationName::lookup(name, &context);
    ASSERT_TRUE(without && with) << name;
    // An op with n interfaces in `plain` must have n + 1 here, although the registration was
    // called twice on one registry and then appended once more.
    EXPECT_EQ(with->getImpl()->getInterfaceMap().size(),
              without->getImpl()->getInterfaceMap().size() + 1)
        << name;
  }
}

TEST(TensorValueBoundsRegistration, KeepsTheDialectsPromises) {
  VextalContext plain;
  auto *plainDialect = plain.getOrLoadDialect<TensorDialect>();
  VextalContext context(registryWithModels());
  auto *dialect = context.getOrLoadDialect<TensorDialect>();

  // Covers the six modelled ops for which the dialect promises this interface. A promise states
  // that an implementation will be attached from elsewhere, so attaching the model is what clears
  // it.
  auto promised = [](TensorDialect *d) {
    return std::vector<bool>{
        d->hasPromisedInterface<ValueBoundsOpInterface, CastOp>(),
        d->hasPromisedInterface<ValueBoundsOpInterface, DimOp>(),
        d->hasPromisedInterface<ValueBoundsOpInterface, EmptyOp>(),
        d->hasPromisedInterface<ValueBoundsOpInterface, ExtractSliceOp>(),
        d->hasPromisedInterface<ValueBoundsOpInterface, PadOp>(),
        d->hasPromisedInterface<ValueBoundsOpInterface, RankOp>(),
    };
  };
  EXPECT_EQ(promised(plainDialect), std::vector<bool>(6, true));
  EXPECT_EQ(promised(dialect), std::vector<bool>(6, false));
  // The two reshapes had no promise; the promises of other interfaces stay.
  EXPECT_FALSE((plainDialect->hasPromisedInterface<ValueBoundsOpInterface, CollapseShapeOp>()));
  EXPECT_FALSE((plainDialect->hasPromisedInterface<ValueBoundsOpInterface, ExpandShapeOp>()));
  // The total drops by exactly six, one for each op listed above, so no promise of another
  // interface was cleared along the way.
  EXPECT_EQ(dialect->getNumPromisedInterfaces(), plainDialect->getNumPromisedInterfaces() - 6);
}

using TensorValueBoundsRegistrationDeathTest = ::testing::Test;

TEST_F(TensorValueBoundsRegistrationDeathTest, UnregisteredOpIsFatal) {
  // The extension run on a context where no tensor op is registered stops
  // at the first op it attaches to.
  DialectRegistry registry;
  registerValueBoundsOpInterfaceExternalModels(registry);
  // Refers into `registry`, which must stay alive and unchanged until the extension has run.
  const DialectExtensionBase &extension = *registry.getExtensions()[0].second;
  // The statement runs in a child process, so the abort does not end the test program. The array
  // has one null entry for the one required dialect. tensor.cast comes first in kModelledOps,
  // which is why the message names it, and its dots are escaped because the text is matched as a
  // regular expression.
  EXPECT_DEATH(
      {
        VextalContext context;
        Dialect *dialects[] = {nullptr};
        extension.apply(&context, dialects);
      },
      "Attempting to attach an interface to an unregistered operation tensor\\.cast\\.");
}

} // namespace
} // namespace vextal::tensor
