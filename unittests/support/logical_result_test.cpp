//===- logical_result_test.cpp - LogicalResult, FailureOr, ParseResult ----===//

#include "vextal/support/logical_result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace rimbor;

namespace {

FailureOr<std::string> parseName(bool ok) {
  if (!ok)
    return failure();
  return std::string("name");
}

// Passes a FailureOr failure on as a plain LogicalResult. The check has to come first, because
// name holds no string to read after a failure.
LogicalResult forward(bool ok) {
  FailureOr<std::string> name = parseName(ok);
  if (failed(name))
    return failure();
  return success(!name->empty());
}

TEST(LogicalResult, FailureOrCarriesValueOrFailure) {
  FailureOr<std::string> good = parseName(true);
  ASSERT_TRUE(succeeded(good));
  EXPECT_EQ(*good, "name");
  EXPECT_EQ(good->size(), 4u);
  EXPECT_TRUE(failed(parseName(false)));
  EXPECT_TRUE(succeeded(forward(true)));
  EXPECT_TRUE(failed(forward(false)));

  FailureOr<std::unique_ptr<int>> owned = std::make_unique<int>(3);
  ASSERT_TRUE(succeeded(owned));
  // Dereferencing gives access to the held value itself, so a move-only type can be moved out.
  std::unique_ptr<int> taken = std::move(*owned);
  EXPECT_EQ(*taken, 3);

  // Converting between FailureOr types must carry over either state: the value 7 is widened, and a
  // failure stays a failure.
  FailureOr<long> widened = FailureOr<int>(7);
  EXPECT_EQ(*widened, 7);
  FailureOr<long> widenedFailure = FailureOr<int>(failure());
  EXPECT_TRUE(failed(widenedFailure));
}

// failure(bool) fails when its argument is true, hence the negation: parseStep(true) succeeds.
ParseResult parseStep(bool ok) { return failure(!ok); }

TEST(LogicalResult, ParseResultIsTrueOnFailure) {
  struct Case {
    bool first, second;
    bool chainFails;
  } cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
  for (const Case &c : cases) {
    int stepsRun = 0;
    auto step = [&](bool ok) {
      ++stepsRun;
      return parseStep(ok);
    };
    // A ParseResult converts to true on failure, so || stops at the first failing step. For
    // {false, true} the first step yields true and the second never runs, leaving stepsRun at 1.
    bool chainFailed = step(c.first) || step(c.second);
    EXPECT_EQ(chainFailed, c.chainFails);
    EXPECT_EQ(stepsRun, c.first ? 2 : 1) << "the chain stops at the first failure";
  }
  EXPECT_TRUE(failed(parseStep(false)));
  EXPECT_EQ(success(), success(true));
  EXPECT_EQ(failure(), failure(true));
  EXPECT_EQ(success(false), failure());
}

} // namespace
