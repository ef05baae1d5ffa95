/*
 * Exercises SafeArray through its public calls: creation from bounds, subscript checks, Redim with
 * and without preserving, and the fixed flag, then how a Variant holding an array shares it until
 * one holder writes. Each ArrayBound gives a lower bound and an element count, so {-2, 2} covers
 * -2 to -1. Failures are checked by the error number each call raises.
 */
#include <gtest/gtest.h>

#include "platform/automation/safe_array.h"
#include "tests/support/error_number.h"

using qd::ArrayBound;
using qd::SafeArray;
using qd::Variant;
using qd::testing::ErrorNumberOf;

TEST(SafeArray, BoundsAndSubscripts) {
  auto a = SafeArray::Create({ArrayBound{1, 3}, ArrayBound{-2, 2}});  // a(1 To 3, -2 To -1)
  EXPECT_EQ(a->Dimensions(), 2);
  EXPECT_EQ(a->LBound(1), 1);
  EXPECT_EQ(a->UBound(1), 3);
  EXPECT_EQ(a->LBound(2), -2);
  EXPECT_EQ(a->UBound(2), -1);
  a->At({3, -1}) = Variant("last");
  a->At({1, -2}) = Variant("first");
  EXPECT_EQ(a->Elements().front().AsString(), "first");
  EXPECT_EQ(a->Elements().back().AsString(), "last");
  struct Case {
    std::function<void()> fn;
  } outOfRange[] = {
      {[&] { a->At({0, -1}); }}, {[&] { a->At({4, -1}); }}, {[&] { a->At({1, 0}); }},
      {[&] { a->At({1}); }},     {[&] { a->UBound(3); }},   {[&] { a->LBound(0); }},
  };
  // Subscripts one past either end, the wrong number of subscripts, and dimension numbers 0 or 3
  // on a two-dimensional array all raise 9; streaming i names the failing case.
  for (size_t i = 0; i < std::size(outOfRange); ++i) EXPECT_EQ(ErrorNumberOf(outOfRange[i].fn), 9) << i;
  auto empty = SafeArray::CreateVector(0);
  // With zero elements from a lower bound of 0, the upper bound comes out as 0 + 0 - 1 = -1.
  EXPECT_EQ(empty->UBound(), -1);
}

TEST(SafeArray, RedimPreserveKeepsElementsOfTheLastDimension) {
  auto a = SafeArray::Create({ArrayBound{0, 2}, ArrayBound{0, 2}});
  a->At({0, 0}) = 1;
  a->At({1, 0}) = 2;
  a->At({0, 1}) = 3;
  a->At({1, 1}) = 4;
  ArrayBound grown[] = {{0, 2}, {0, 4}};
  // Preserving succeeds here because only the last dimension's count changes, from 2 to 4, and the
  // four values written above survive.
  a->Redim(grown, true);
  EXPECT_EQ(a->At({0, 0}).ToLong(), 1);
  EXPECT_EQ(a->At({1, 0}).ToLong(), 2);
  EXPECT_EQ(a->At({0, 1}).ToLong(), 3);
  EXPECT_EQ(a->At({1, 1}).ToLong(), 4);
  EXPECT_TRUE(a->At({1, 3}).IsEmpty());
  ArrayBound shrunk[] = {{0, 2}, {0, 1}};
  a->Redim(shrunk, true);
  // Two elements in the first dimension times one in the last give 2.
  EXPECT_EQ(a->Size(), 2u);
  EXPECT_EQ(a->At({1, 0}).ToLong(), 2);

  ArrayBound firstDimension[] = {{0, 3}, {0, 1}};
  // Preserving while the first dimension changes raises 9; without preserving, on the next line,
  // the same bounds are accepted and every element is reset to Empty.
  EXPECT_EQ(ErrorNumberOf([&] { a->Redim(firstDimension, true); }), 9);
  a->Redim(firstDimension, false);
  EXPECT_TRUE(a->At({2, 0}).IsEmpty());
  EXPECT_TRUE(a->At({0, 0}).IsEmpty());

  a->SetFixed(true);
  // Once the array is fixed, even a non-preserving Redim raises 10.
  EXPECT_EQ(ErrorNumberOf([&] { a->Redim(firstDimension, false); }), 10);
}

TEST(SafeArray, VariantCopiesAreIndependentAfterWrite) {
  Variant a = Variant::MakeArray({1, 2, 3});
  Variant b = a;  // shares until written
  // b still shares a's array, so MutableArray must give b its own copy before the write, which
  // leaves a at 1.
  b.MutableArray().At(0) = 99;
  EXPECT_EQ(a.AsArray()->At(0).ToLong(), 1);
  EXPECT_EQ(b.AsArray()->At(0).ToLong(), 99);
  // An unshared array is written in place.
  SafeArray* before = b.AsArray();
  b.MutableArray().At(1) = 7;
  EXPECT_EQ(b.AsArray(), before);
}

TEST(SafeArray, FixedFlagStaysWithTheWriterOnly) {
  Variant a(SafeArray::CreateVector(3));
  a.AsArray()->SetFixed(true);
  Variant b(a.AsArray()->Clone(false));  // b = a copies into a dynamic array
  b.MutableArray().Redim(std::vector<ArrayBound>{{0, 5}}, true);
  // Five elements from 0 give an upper bound of 4; the Redim is allowed because the copy is not
  // fixed.
  EXPECT_EQ(b.AsArray()->UBound(), 4);
  Variant shared = a;
  a.MutableArray().At(0) = 1;  // cloned because shared, still fixed
  EXPECT_TRUE(a.AsArray()->IsFixed());
  EXPECT_TRUE(shared.AsArray()->At(0).IsEmpty());
}
