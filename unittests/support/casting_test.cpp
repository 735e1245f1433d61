//===- casting_test.cpp - isa/cast/dyn_cast -------------------------------===//

#include "vextal/support/casting.h"

#include <gtest/gtest.h>

using namespace rimbor;

namespace {

// A pointer hierarchy: Shape <- Circle, Shape <- Polygon <- Square.
struct Shape {
  // Order matters here. PolygonEnd is no real kind but the exclusive end of the Polygon range, so
  // a new Polygon subclass must get its enumerator between Polygon and PolygonEnd, and an
  // unrelated shape must stay outside them.
  enum class Kind { Circle, Polygon, Square, PolygonEnd };
  explicit Shape(Kind kind) : kind(kind) {}
  Kind kind;
};
struct Circle : Shape {
  Circle() : Shape(Kind::Circle) {}
  static bool classof(const Shape *s) { return s->kind == Kind::Circle; }
};
struct Polygon : Shape {
  explicit Polygon(Kind kind = Kind::Polygon) : Shape(kind) {}
  static bool classof(const Shape *s) {
    // A half-open range test takes in subclasses without naming them. Square is 2, so 1 <= 2 and 2
    // < 3 hold, while Circle at 0 fails the first comparison.
    return s->kind >= Kind::Polygon && s->kind < Kind::PolygonEnd;
  }
};
struct Square : Polygon {
  Square() : Polygon(Kind::Square) {}
  static bool classof(const Shape *s) { return s->kind == Kind::Square; }
};

// A value-handle hierarchy, like types: a handle over a kind, null when 0.
struct Handle {
  Handle() = default;
  explicit Handle(int kind) : kind(kind) {}
  explicit operator bool() const { return kind != 0; }
  int kind = 0;
};
struct EvenHandle : Handle {
  EvenHandle() = default;
  explicit EvenHandle(Handle h) : Handle(h) {}
  // Kind 0 is even, so this accepts the null handle too. The null cases in ValueHandles therefore
  // depend on the null check made by the _and_nonnull and _or_null forms, not on this test.
  static bool classof(Handle h) { return h.kind % 2 == 0; }
};

// A handle wrapping a pointer, like an op class over an operation.
struct CircleView {
  CircleView() = default;
  explicit CircleView(Shape *s) : shape(s) {}
  // Takes the pointer being wrapped rather than a CircleView, so the kind can be tested before a
  // view is built.
  static bool classof(const Shape *s) { return Circle::classof(s); }
  explicit operator bool() const { return shape != nullptr; }
  Shape *shape = nullptr;
};

TEST(Casting, PointerHierarchy) {
  Circle circle;
  Square square;
  Polygon polygon;
  // Each row gives one object and the answers expected for it. The square row expects true for
  // both Polygon and Square, which covers a cast to a middle class of the hierarchy.
  struct Case {
    Shape *shape;
    bool isCircle, isPolygon, isSquare;
  } cases[] = {
      {&circle, true, false, false}, {&square, false, true, true}, {&polygon, false, true, false}};
  for (const Case &c : cases) {
    EXPECT_EQ(isa<Circle>(c.shape), c.isCircle);
    EXPECT_EQ(isa<Polygon>(c.shape), c.isPolygon);
    EXPECT_EQ(isa<Square>(c.shape), c.isSquare);
    EXPECT_EQ((isa<Circle, Square>(c.shape)), c.isCircle || c.isSquare);
    EXPECT_EQ(dyn_cast<Polygon>(c.shape) != nullptr, c.isPolygon);
    EXPECT_EQ(isa<Shape>(c.shape), true) << "upcasts always hold";
  }
  Shape *base = &square;
  Square *sq = cast<Square>(base);
  EXPECT_EQ(sq, &square);
  const Shape *constBase = &circle;
  const Circle *constCircle = dyn_cast<Circle>(constBase);
  EXPECT_EQ(constCircle, &circle);
  Shape &ref = square;
  Polygon &poly = cast<Polygon>(ref);
  EXPECT_EQ(&poly, &square);

  Shape *null = nullptr;
  EXPECT_FALSE(isa_and_nonnull<Circle>(null));
  EXPECT_EQ(dyn_cast_or_null<Circle>(null), nullptr);
  EXPECT_EQ(cast_or_null<Circle>(null), nullptr);
  // base points at the square, so the null result here comes from the failed kind test and not
  // from a null input.
  EXPECT_EQ(dyn_cast_or_null<Circle>(base), nullptr);
}

TEST(Casting, ValueHandles) {
  Handle even(4), odd(3), null;
  EXPECT_TRUE(isa<EvenHandle>(even));
  EXPECT_FALSE(isa<EvenHandle>(odd));
  EXPECT_EQ(cast<EvenHandle>(even).kind, 4);
  EXPECT_FALSE(dyn_cast<EvenHandle>(odd)) << "a failed dyn_cast gives the null handle";
  EXPECT_FALSE(isa_and_nonnull<EvenHandle>(null));
  EXPECT_FALSE(dyn_cast_or_null<EvenHandle>(null));
  EXPECT_TRUE(isa<Handle>(EvenHandle(even)));
}

TEST(Casting, PointerToWrappingHandle) {
  Circle circle;
  Square square;
  Shape *shapes[] = {&circle, &square};
  EXPECT_TRUE(isa<CircleView>(shapes[0]));
  EXPECT_EQ(cast<CircleView>(shapes[0]).shape, &circle);
  EXPECT_FALSE(dyn_cast<CircleView>(shapes[1]));
}

} // namespace

// A custom CastInfo: any int converts to a "Positive" when > 0.
namespace {
struct Positive {
  int value = 0;
  // A default Positive holds 0 and so tests false, which lets it stand for a failed cast.
  explicit operator bool() const { return value > 0; }
};
} // namespace

// The anonymous namespace is closed around this specialization because a template can only be
// specialized from a namespace that encloses its own. It must also come before the first cast that
// would instantiate it for this pair of types.
template <> struct rimbor::CastInfo<Positive, int> {
  static bool isPossible(int v) { return v > 0; }
  static Positive doCast(int v) { return Positive{v}; }
};

namespace {
TEST(Casting, CustomCastInfo) {
  EXPECT_TRUE(isa<Positive>(3));
  EXPECT_FALSE(isa<Positive>(-3));
  EXPECT_EQ(cast<Positive>(3).value, 3);
  EXPECT_FALSE(dyn_cast<Positive>(-1));
}
} // namespace
