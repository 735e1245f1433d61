//===- stl_extras.h - Range helpers -----------------------------*- C++ -*-===//
//
// Small range utilities: iterator_range, range forms of the standard
// algorithms, interleave/interleaveComma for printing lists, enumerate, zip,
// seq and reverse.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_STL_EXTRAS_H
#define VEXTAL_SUPPORT_STL_EXTRAS_H

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

namespace rimbor {

//===----------------------------------------------------------------------===//
// iterator_range
//===----------------------------------------------------------------------===//

template <typename It> class iterator_range {
public:
  iterator_range() = default;
  // Stores the two iterators and nothing else, so whatever they point into must outlive the range,
  // and `last` must be reachable from `first` by incrementing.
  iterator_range(It first, It last) : first(std::move(first)), last(std::move(last)) {}
  // Takes anything whose begin iterator converts to `It`. The first condition keeps this greedy
  // template away from iterator_range itself; without it, copying a non-const range would pick
  // this constructor over the copy constructor. The check uses `Container &` because the named
  // parameter is iterated as an lvalue.
  template <typename Container>
  requires(!std::is_same_v<std::remove_cvref_t<Container>, iterator_range> &&
           std::is_convertible_v<decltype(std::begin(std::declval<Container &>())), It>)
      iterator_range(Container &&container)
      : first(std::begin(container)), last(std::end(container)) {}

  It begin() const { return first; }
  It end() const { return last; }
  bool empty() const { return first == last; }

private:
  // Value-initialized, so a default-constructed range of pointers holds two nulls, compares first
  // == last and is empty.
  It first{};
  It last{};
};

template <typename It> iterator_range<It> make_range(It first, It last) {
  return iterator_range<It>(std::move(first), std::move(last));
}
template <typename It> iterator_range<It> make_range(std::pair<It, It> range) {
  return iterator_range<It>(std::move(range.first), std::move(range.second));
}

namespace detail {
// Asks for begin() on an lvalue, since enumerate_range and zip_range iterate a range they hold as
// a member. For a const container this gives its const_iterator, and for `Range = T &` the
// reference collapses to `T &`.
template <typename Range> using IteratorOf = decltype(std::begin(std::declval<Range &>()));
template <typename Range>
using ValueOf = std::remove_cvref_t<decltype(*std::begin(std::declval<Range &>()))>;
} // namespace detail

//===----------------------------------------------------------------------===//
// Range forms of the standard algorithms
//===----------------------------------------------------------------------===//

template <typename Range, typename Pred> bool any_of(Range &&range, Pred pred) {
  return std::any_of(std::begin(range), std::end(range), pred);
}
template <typename Range, typename Pred> bool all_of(Range &&range, Pred pred) {
  return std::all_of(std::begin(range), std::end(range), pred);
}
template <typename Range, typename Pred> bool none_of(Range &&range, Pred pred) {
  return std::none_of(std::begin(range), std::end(range), pred);
}
template <typename Range, typename Pred> auto count_if(Range &&range, Pred pred) {
  return std::count_if(std::begin(range), std::end(range), pred);
}
template <typename Range, typename T> auto count(Range &&range, const T &value) {
  return std::count(std::begin(range), std::end(range), value);
}
// Returns an iterator into `range`, or its end when nothing matches, so compare the result against
// end before dereferencing it.
template <typename Range, typename Pred> auto find_if(Range &&range, Pred pred) {
  return std::find_if(std::begin(range), std::end(range), pred);
}
template <typename Range, typename Pred> auto find_if_not(Range &&range, Pred pred) {
  return std::find_if_not(std::begin(range), std::end(range), pred);
}
template <typename Range, typename T> auto find(Range &&range, const T &value) {
  return std::find(std::begin(range), std::end(range), value);
}
// Linear search with operator==, stopping at the first match.
template <typename Range, typename T> bool is_contained(Range &&range, const T &value) {
  return std::find(std::begin(range), std::end(range), value) != std::end(range);
}
// Needed as its own overload because a braced list such as `{a, b}` cannot be deduced as `Range
// &&`. `T` is deduced from the list and from `value`, and both must give the same type.
template <typename T> bool is_contained(std::initializer_list<T> range, const T &value) {
  return std::find(range.begin(), range.end(), value) != range.end();
}
// `out` must have room for the whole range or be an inserting iterator such as std::back_inserter;
// the return value is the position after the last element written.
template <typename Range, typename OutIt> OutIt copy(Range &&range, OutIt out) {
  return std::copy(std::begin(range), std::end(range), out);
}
template <typename Range, typename OutIt, typename Fn>
OutIt transform(Range &&range, OutIt out, Fn fn) {
  return std::transform(std::begin(range), std::end(range), out, fn);
}
// Needs random access iterators, and equal elements may change their relative order.
template <typename Range> void sort(Range &&range) {
  std::sort(std::begin(range), std::end(range));
}
// `compare` must be a strict weak ordering: it has to return false for equal elements, so use <
// rather than <=.
template <typename Range, typename Compare> void sort(Range &&range, Compare compare) {
  std::sort(std::begin(range), std::end(range), compare);
}
template <typename Range, typename T> bool equal(Range &&lhs, T &&rhs) {
  // The four-iterator form also compares lengths, so a range that is a mere prefix of the other is
  // unequal and neither is read past its end.
  return std::equal(std::begin(lhs), std::end(lhs), std::begin(rhs), std::end(rhs));
}
/// Erases the elements matching `pred` from a container.
template <typename Container, typename Pred> void erase_if(Container &container, Pred pred) {
  // remove_if moves the kept elements to the front in their original order and returns the new
  // logical end; erase then drops the leftover tail. With {1, 2, 3, 4} and an "is even" predicate,
  // 1 and 3 move forward and the last two slots are erased.
  container.erase(std::remove_if(container.begin(), container.end(), pred), container.end());
}
/// Appends a range to a container.
template <typename Container, typename Range>
void append_range(Container &container, Range &&range) {
  // `range` must not point into `container` itself, because the insertion may move the elements
  // being read.
  container.insert(container.end(), std::begin(range), std::end(range));
}
/// Whether the range has exactly `n` elements (without walking past n).
template <typename Range> bool hasNItems(Range &&range, size_t n) {
  auto it = std::begin(range), last = std::end(range);
  // Counts `n` down while stepping, so no size() is needed. With three elements and n = 2 the loop
  // ends with n == 0 but `it` short of `last`, giving false; with one element and n = 2 it ends at
  // `last` with n == 1, also false.
  for (; n && it != last; --n)
    ++it;
  return n == 0 && it == last;
}

//===----------------------------------------------------------------------===//
// interleave
//===----------------------------------------------------------------------===//

/// Calls `each` on every element and `between` between two elements.
template <typename It, typename EachFn, typename BetweenFn>
void interleave(It first, It last, EachFn each, BetweenFn between) {
  // An empty range calls neither function. Past this check the first element is handled outside
  // the loop, so `between` runs before each later element: three elements give two separators and
  // none trailing.
  if (first == last)
    return;
  each(*first);
  for (++first; first != last; ++first) {
    between();
    each(*first);
  }
}
// The constraint separates this form from the three-argument stream form below: a callable last
// argument is run between elements, while a non-callable one is printed as a separator.
template <typename Range, typename EachFn, typename BetweenFn>
requires std::is_invocable_v<BetweenFn>
void interleave(const Range &range, EachFn each, BetweenFn between) {
  interleave(std::begin(range), std::end(range), each, between);
}
/// Streams the elements with `separator` between them, `each` printing one.
template <typename Range, typename Stream, typename EachFn, typename Sep>
requires(!std::is_invocable_v<Stream>) void interleave(const Range &range, Stream &os, EachFn each,
                                                       const Sep &separator) {
  // The lambda captures the stream and separator by reference, which is fine because it is not
  // kept beyond this call.
  interleave(std::begin(range), std::end(range), each, [&] { os << separator; });
}
/// Streams the elements with `os << element` and `separator` between them.
template <typename Range, typename Stream, typename Sep>
requires(!std::is_invocable_v<Sep>) void interleave(const Range &range, Stream &os,
                                                    const Sep &separator) {
  interleave(
      std::begin(range), std::end(range), [&](const auto &element) { os << element; },
      [&] { os << separator; });
}

template <typename Range, typename Stream, typename EachFn>
void interleaveComma(const Range &range, Stream &os, EachFn each) {
  interleave(range, os, each, ", ");
}
template <typename Range, typename Stream> void interleaveComma(const Range &range, Stream &os) {
  interleave(range, os, ", ");
}

//===----------------------------------------------------------------------===//
// enumerate
//===----------------------------------------------------------------------===//

/// One element of an enumerate() range: index() and value(), also usable as
/// `auto [index, value]`.
template <typename Ref> class enumerate_result {
public:
  enumerate_result(size_t index, Ref value) : idx(index), ref(value) {}

  size_t index() const { return idx; }
  Ref value() const { return ref; }

  // Member get<I>() is what structured bindings call, together with the tuple_size and
  // tuple_element specializations at the end of the header. Index 0 yields the position by value,
  // and index 1 yields the element as `Ref`.
  template <size_t I> decltype(auto) get() const {
    if constexpr (I == 0)
      return idx;
    else
      return static_cast<Ref>(ref);
  }

private:
  size_t idx;
  // A reference when the underlying iterator returns one, so writing through it changes the range.
  // When the iterator returns by value, as seq's does, the value itself is stored here.
  Ref ref;
};

template <typename Range> class enumerate_range {
  using It = detail::IteratorOf<Range>;
  using Ref = decltype(*std::declval<It &>());

public:
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = enumerate_result<Ref>;
    using difference_type = ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    iterator() = default;
    iterator(It it, size_t index) : it(it), index(index) {}
    // Builds a fresh result on each dereference, so loops should bind it with `auto [i, v]` or
    // `auto &&[i, v]`; a non-const `auto &` cannot bind to the temporary.
    value_type operator*() const { return value_type(index, *it); }
    iterator &operator++() {
      ++it;
      ++index;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    // Compares positions and ignores the index, which lets end() be built with index 0 without
    // knowing the length.
    friend bool operator==(const iterator &lhs, const iterator &rhs) { return lhs.it == rhs.it; }

  private:
    It it{};
    size_t index = 0;
  };

  // `Range` is `T &` for an lvalue argument and plain `T` for a temporary, so this either binds
  // the reference or moves the temporary into the member. Iterators from begin() may point into
  // that member and must not outlive this object.
  explicit enumerate_range(Range &&range) : range(std::forward<Range>(range)) {}
  iterator begin() { return iterator(std::begin(range), 0); }
  iterator end() { return iterator(std::end(range), 0); }

private:
  // Holds an lvalue range by reference and a temporary by value.
  Range range;
};

template <typename Range> enumerate_range<Range> enumerate(Range &&range) {
  return enumerate_range<Range>(std::forward<Range>(range));
}

//===----------------------------------------------------------------------===//
// zip
//===----------------------------------------------------------------------===//

/// Iterates several ranges in lockstep, yielding tuples of references; stops
/// at the end of the shortest.
template <typename... Ranges> class zip_range {
  using Iterators = std::tuple<detail::IteratorOf<Ranges>...>;

public:
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::tuple<decltype(*std::declval<detail::IteratorOf<Ranges> &>())...>;
    using difference_type = ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    iterator() = default;
    explicit iterator(Iterators its) : its(its) {}
    value_type operator*() const {
      // Names value_type explicitly so that the tuple keeps the reference types the iterators
      // return; std::make_tuple would copy the elements instead.
      return std::apply([](const auto &...it) { return value_type(*it...); }, its);
    }
    iterator &operator++() {
      // The comma fold advances every component iterator, so they stay at the same offset in their
      // ranges.
      std::apply([](auto &...it) { (++it, ...); }, its);
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    /// Equal as soon as any component is: the shortest range ends the walk.
    friend bool operator==(const iterator &lhs, const iterator &rhs) {
      return anyEqual(lhs.its, rhs.its, std::index_sequence_for<Ranges...>());
    }

  private:
    template <size_t... I>
    static bool anyEqual(const Iterators &a, const Iterators &b, std::index_sequence<I...>) {
      // With ranges of length 2 and 3, two increments bring the first component to its end, and
      // that single match makes the iterators equal. Requiring all components to match would step
      // past the shorter range.
      return ((std::get<I>(a) == std::get<I>(b)) || ...);
    }
    Iterators its;
  };

  explicit zip_range(Ranges &&...ranges) : ranges(std::forward<Ranges>(ranges)...) {}
  iterator begin() {
    // Takes the stored ranges by reference; with by-value parameters the iterators would point
    // into copies destroyed on return.
    return iterator(std::apply([](auto &...r) { return Iterators(std::begin(r)...); }, ranges));
  }
  iterator end() {
    return iterator(std::apply([](auto &...r) { return Iterators(std::end(r)...); }, ranges));
  }

private:
  std::tuple<Ranges...> ranges;
};

template <typename... Ranges> zip_range<Ranges...> zip(Ranges &&...ranges) {
  return zip_range<Ranges...>(std::forward<Ranges>(ranges)...);
}

/// Like zip, for ranges that must have the same length (asserted).
template <typename First, typename... Rest>
zip_range<First, Rest...> zip_equal(First &&first, Rest &&...rest) {
  // Needs std::size to work on each argument. When NDEBUG disables the assertion, unequal lengths
  // simply stop at the shortest, as in zip.
  assert(((std::size(first) == std::size(rest)) && ...) && "zip_equal of unequal lengths");
  return zip_range<First, Rest...>(std::forward<First>(first), std::forward<Rest>(rest)...);
}

//===----------------------------------------------------------------------===//
// seq, reverse, drop_begin
//===----------------------------------------------------------------------===//

/// The integers [first, last).
template <typename T> class seq_range {
public:
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = ptrdiff_t;
    using pointer = void;
    using reference = T;

    iterator() = default;
    explicit iterator(T value) : value(value) {}
    T operator*() const { return value; }
    iterator &operator++() {
      ++value;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++value;
      return old;
    }
    friend bool operator==(const iterator &lhs, const iterator &rhs) {
      return lhs.value == rhs.value;
    }

  private:
    T value{};
  };

  // A reversed pair is clamped to an empty range: seq(5, 3) stores 5 and 5. Without this,
  // incrementing from 5 would not meet 3 at the end check, and size() would convert a negative
  // difference.
  seq_range(T first, T last) : first(first), last(last < first ? first : last) {}
  iterator begin() const { return iterator(first); }
  iterator end() const { return iterator(last); }
  size_t size() const { return static_cast<size_t>(last - first); }
  bool empty() const { return first == last; }

private:
  T first;
  T last;
};

template <typename T> seq_range<T> seq(T first, T last) { return seq_range<T>(first, last); }
// Counts from zero, so seq(3) gives 0, 1, 2, and a negative `last` gives an empty range through
// the constructor's clamp.
template <typename T> seq_range<T> seq(T last) { return seq_range<T>(T(0), last); }

// Returns iterators into `range` without copying it, so the range must outlive the result.
// Bidirectional iteration is required.
template <typename Range> auto reverse(Range &&range) {
  return make_range(std::rbegin(range), std::rend(range));
}

/// The range without its first `n` elements (which must exist).
template <typename Range> auto drop_begin(Range &&range, size_t n = 1) {
  auto first = std::begin(range);
  // There is no bounds check: an `n` larger than the range moves the iterator past the end, which
  // is undefined behavior.
  std::advance(first, n);
  return make_range(first, std::end(range));
}
/// The range without its last `n` elements (which must exist).
template <typename Range> auto drop_end(Range &&range, size_t n = 1) {
  auto last = std::end(range);
  // The cast comes before the negation because negating a size_t wraps to a huge positive value.
  // Moving backwards needs at least bidirectional iterators.
  std::advance(last, -static_cast<ptrdiff_t>(n));
  return make_range(std::begin(range), last);
}

} // namespace rimbor

// Together with the two tuple_element specializations, this makes `auto [index, value]` go through
// get<I>() instead of trying to bind the private members.
template <typename Ref>
struct std::tuple_size<rimbor::enumerate_result<Ref>> : std::integral_constant<size_t, 2> {};
template <typename Ref> struct std::tuple_element<0, rimbor::enumerate_result<Ref>> {
  using type = size_t;
};
template <typename Ref> struct std::tuple_element<1, rimbor::enumerate_result<Ref>> {
  using type = Ref;
};

#endif // VEXTAL_SUPPORT_STL_EXTRAS_H
