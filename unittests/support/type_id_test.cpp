//===- type_id_test.cpp - TypeID ------------------------------------------===//

#include "vextal/support/type_id.h"

#include "vextal/support/dense_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace rimbor;

namespace {

// Checks that a TypeID is a comparable, hashable identity obtained from a C++ type or from a name.
// The empty structs only provide distinct types to take ids of. Named ids come from a shared
// registry, so equal names must give equal ids across calls, threads and function statics, and
// each test that registers names uses its own.
struct A {};
struct B {};

TEST(TypeID, PerTypeIdentity) {
  EXPECT_EQ(TypeID::get<A>(), TypeID::get<A>());
  EXPECT_EQ(TypeID::get<A>(), TypeID::get<const A>());
  EXPECT_NE(TypeID::get<A>(), TypeID::get<B>());
  // A default-constructed id must not match the id of a real type.
  EXPECT_NE(TypeID::get<A>(), TypeID());
  TypeID id = TypeID::get<B>();
  EXPECT_EQ(TypeID::getFromOpaquePointer(id.getAsOpaquePointer()), id);
  DenseMap<TypeID, int> map;
  map[TypeID::get<A>()] = 1;
  map[TypeID::get<B>()] = 2;
  EXPECT_EQ(map.lookup(TypeID::get<A>()), 1);
  EXPECT_EQ(map.lookup(TypeID::get<B>()), 2);
}

TEST(TypeID, ByNameIsStableAndDistinct) {
  TypeID first = TypeID::getByName("test::Trait");
  // From a temporary buffer: the registry must keep its own copy of the name.
  std::string name = "test::Trait";
  EXPECT_EQ(TypeID::getByName(name), first);
  name[0] = 'x';
  EXPECT_EQ(TypeID::getByName("test::Trait"), first);
  EXPECT_NE(TypeID::getByName("test::Other"), first);
  // A prefix of a registered name is a different name, so the full length has to be compared.
  EXPECT_NE(TypeID::getByName("test::Trai"), first);
  EXPECT_NE(TypeID::getByName(""), first);
  EXPECT_NE(TypeID::getByName("test::Trait"), TypeID::get<A>());
}

TEST(TypeID, ByNameAgreesAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kNames = 200;
  std::vector<std::vector<const void *>> seen(kThreads);
  // Holds the workers in a spin until all of them have been started, so that their lookups
  // overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go)
        std::this_thread::yield();
      // Half the threads walk the names backwards, so first registrations race.
      seen[t].resize(kNames);
      for (int i = 0; i < kNames; ++i) {
        // Thread 1 starts at name 199 while thread 0 starts at name 0. Results are stored by name
        // number, not by visit order, so the vectors can be compared directly. Each thread writes
        // only its own vector and needs no lock.
        int n = t % 2 ? kNames - 1 - i : i;
        seen[t][n] = TypeID::getByName("threaded::name" + std::to_string(n)).getAsOpaquePointer();
      }
    });
  }
  go = true;
  for (std::thread &thread : threads)
    thread.join();
  for (int t = 1; t < kThreads; ++t)
    EXPECT_EQ(seen[t], seen[0]) << "thread " << t << " resolved different ids";
  std::set<const void *> unique(seen[0].begin(), seen[0].end());
  // Agreement alone would also hold if every name got the same id, so the ids must be distinct as
  // well.
  EXPECT_EQ(unique.size(), size_t(kNames));
}

/// The pattern framework classes use: resolved once, in a function static.
TypeID resolveOnce() {
  // The language runs this initializer once, even when several threads arrive together; later
  // calls return the stored id.
  static const TypeID id = TypeID::getByName("test::ResolvedOnce");
  return id;
}

TEST(TypeID, FunctionStaticResolution) {
  EXPECT_EQ(resolveOnce(), TypeID::getByName("test::ResolvedOnce"));
  EXPECT_EQ(resolveOnce(), resolveOnce());
}

} // namespace
