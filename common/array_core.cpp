/*
 * Array algorithms on Variant-held SafeArrays, read through their first dimension. AddElement
 * grows an array by Redim to an element count starting at 0. Add, Difference and the deduplicating
 * concatenation build their results through AddElement, and Exists decides membership by comparing
 * element text without case. Sort is an in-place quicksort that makes the same swaps in any
 * companion arrays, and SerializeToString joins element text. Steps are marked on the caller's
 * Report with At(n).
 */
#include "common/array_core.h"

#include <utility>
#include <vector>

#include "base/text_compare.h"
#include "common/cqd_string.h"
#include "common/string_manipulation.h"
#include "platform/automation/safe_array.h"

namespace qd::array_core {
namespace {

int32_t Lower(const Variant& array) { return array.AsArray()->LBound(1); }
int32_t Upper(const Variant& array) { return array.AsArray()->UBound(1); }

// Keeps elements 0 .. last (last >= 0) of an array with lower bound 0.
void CutTo(Variant& array, int32_t last) {
  // The bound is a lower bound of 0 and an element count, so last 4 gives 5 elements.
  ArrayBound bound{0, last + 1};
  array.MutableArray().Redim(std::span<const ArrayBound>(&bound, 1), true);
}

}  // namespace

// False for a non-array, an array with no dimensions, or an empty first dimension whose upper
// bound is below its lower.
bool IsValid(const Variant& value) noexcept {
  if (!value.IsArray()) return false;
  const SafeArray& a = *value.AsArray();
  if (a.Dimensions() < 1) return false;  // an unallocated array has no bounds to read
  const ArrayBound& b = a.Bounds()[0];
  return b.upper() >= b.lower;
}

bool AddElement(Variant& array, const Variant& element, int32_t index, int32_t growth) {
  // Negative growth counts as 0.
  if (growth < 0) growth = 0;
  if (array.IsArray()) {
    int32_t upper = Upper(array);
    // A negative index appends after the current last element.
    if (index < 0) index = upper + 1;
    // Past the end, the array is resized from 0 to hold index + growth + 1 elements. Upper 4,
    // index 5 and growth 10 give 16 elements, 0 to 15. The sum is taken in 64 bits so that a count
    // above INT32_MAX raises Overflow.
    if (index > upper) {
      int64_t count = static_cast<int64_t>(index) + growth + 1;
      if (count > INT32_MAX) RaiseError(err::Overflow);
      ArrayBound bound{0, static_cast<int32_t>(count)};
      array.MutableArray().Redim(std::span<const ArrayBound>(&bound, 1), true);
    }
  } else {
    // Not yet an array: a vector of growth + 1 elements is made and the requested index is
    // ignored, the element going to 0. Growth INT32_MAX would overflow that count.
    if (growth == INT32_MAX) RaiseError(err::Overflow);
    array = Variant(SafeArray::CreateVector(growth + 1));
    index = 0;
  }
  array.MutableArray().At(index) = element;
  return true;
}

// Compares each element's text, with Null read as empty, without case. An empty element never
// matches, so a search for empty text never succeeds, and foundIndex stays -1 on a miss.
bool Exists(const Variant& array, std::string_view valueText, int32_t& foundIndex, int32_t startIndex) {
  foundIndex = -1;
  if (!array.IsArray()) return false;
  const SafeArray& a = *array.AsArray();
  int32_t upper = a.UBound(1);
  for (int32_t i = startIndex; i <= upper; ++i) {
    std::string text = QdStrMan_NullToEmpty(a.At(i));  // At raises 9 below the lower bound
    if (!text.empty() && EqualsNoCase(text, valueText)) {
      foundIndex = i;
      return true;
    }
  }
  return false;
}

// Returns Null rather than an error for a non-array, for more than one dimension, or for an index
// outside the bounds.
Variant GetElement(const Variant& array, int32_t index) {
  if (!array.IsArray()) return Variant::Null();
  const SafeArray& a = *array.AsArray();
  if (a.Dimensions() != 1 || index < a.LBound(1) || index > a.UBound(1)) return Variant::Null();
  return a.At(index);
}

// Appends to target each source element whose text it does not yet hold, changing target in place
// and returning it. A later copy in source finds the earlier one already added, but empty or Null
// elements are never found by Exists and so are always appended.
Variant Add(const Variant& source, Variant& target, Report& report) {
  report.At(10);
  if (!source.IsArray() || !target.IsArray()) return target;
  report.At(20);
  Variant from = source;  // a snapshot: the source may be the target itself
  int32_t lastUsed = Upper(target);
  // Room is reserved on the first append. Source upper 2 and target upper 3 give growth 6, so
  // appending at 4 sizes target to 4 + 6 + 1 = 11 elements, and later appends fit until CutTo
  // trims to the last one used.
  int32_t growth = Upper(from) + Upper(target) + 1;
  bool appended = false;
  for (int32_t i = Lower(from); i <= Upper(from); ++i) {
    report.At(30);
    const Variant& element = from.AsArray()->At(i);
    int32_t found = -1;
    if (Exists(target, QdStrMan_NullToEmpty(element), found, 0)) continue;
    report.At(40);
    AddElement(target, element, lastUsed + 1, appended ? 0 : growth);
    ++lastUsed;
    appended = true;
  }
  report.At(50);
  // Trims the reserved slack; with nothing appended the target is left as it was.
  if (appended) CutTo(target, lastUsed);
  return target;
}

// With both arrays, an upper bound of -1 (empty from 0) returns the other array unchanged.
// Otherwise the result holds a's elements then b's, keeping a's lower bound. With only one array,
// that one is returned.
Variant SimpleConcatenate(const Variant& a, const Variant& b, Report& report, bool& neither) {
  neither = false;
  report.At(10);
  if (a.IsArray() && b.IsArray()) {
    if (Upper(b) == -1) return a;
    if (Upper(a) == -1) return b;
    report.At(20);
    std::vector<Variant> items = a.AsArray()->Elements();
    for (int32_t i = Lower(b); i <= Upper(b); ++i) items.push_back(b.AsArray()->At(i));
    return Variant(SafeArray::FromVector(std::move(items), Lower(a)));
  }
  report.At(30);
  if (a.IsArray()) return a;
  if (b.IsArray()) return b;
  neither = true;
  return Variant();
}

// If neither argument is an array, joined is Empty, so Add returns the fresh empty vector
// untouched.
Variant ConcatenateRemoveDuplicates(const Variant& a, const Variant& b, Report& report) {
  bool neither = false;
  report.At(10);
  Variant joined = SimpleConcatenate(a, b, report, neither);
  report.At(20);
  Variant result(SafeArray::CreateVector(0));
  return Add(joined, result, report);
}

// True when each element of a has a match somewhere in b, so b may hold extra elements and an
// empty a gives true. String elements of b match by text without case, others by OpEq.
bool SameElements(const Variant& a, const Variant& b) {
  if (!a.IsArray() || !b.IsArray()) return false;
  const SafeArray& left = *a.AsArray();
  const SafeArray& right = *b.AsArray();
  for (const Variant& x : left.Elements()) {
    bool found = false;
    for (const Variant& y : right.Elements()) {
      found = y.IsString() ? EqualsNoCase(QdStrMan_NullToEmpty(x), y.AsString()) : OpEq(x, y).IsTrue();
      if (found) break;
    }
    if (!found) return false;
  }
  return true;
}

// Returns the elements of a whose text b lacks, each text once. The result is Empty when a is not
// a valid array or nothing remains, and is a itself when b is not valid. Elements with empty text
// are never found by Exists, so each of them is kept.
Variant Difference(const Variant& a, const Variant& b, Report& report) {
  report.At(10);
  if (!IsValid(a)) return Variant();
  if (!IsValid(b)) return a;
  report.At(20);
  Variant result;
  int32_t count = 0;
  for (int32_t i = Lower(a); i <= Upper(a); ++i) {
    report.At(30);
    const Variant& element = a.AsArray()->At(i);
    std::string text = QdStrMan_NullToEmpty(element);
    int32_t found = -1;
    if (Exists(b, text, found, Lower(b))) continue;
    // result is still Empty before the first element, so the lookup is skipped then.
    if (count > 0 && Exists(result, text, found, 0)) continue;
    report.At(40);
    // Growth 0 makes result grow by one element per call, the first call creating a vector of one.
    AddElement(result, element, count, 0);
    ++count;
  }
  return count > 0 ? result : Variant();
}

// In-place quicksort of first to last, using an explicit stack of ranges in place of recursion. A
// -1 for either end means the array's bound and is written back to the caller. Every swap is
// repeated on each companion that is an array, so parallel arrays stay aligned row by row.
void Sort(Variant& array, int32_t& first, int32_t& last, std::span<Variant* const> companions) {
  if (!array.IsArray()) return;
  if (first == -1) first = Lower(array);
  if (last == -1) last = Upper(array);
  SafeArray& a = array.MutableArray();
  std::vector<SafeArray*> others;
  for (Variant* companion : companions)
    if (companion != nullptr && companion->IsArray()) others.push_back(&companion->MutableArray());

  auto less = [](const Variant& x, const Variant& y) { return Compare(x, y) == CompareResult::Less; };
  // Ranges still to sort; disjoint, so the order of work does not change the result.
  std::vector<std::pair<int32_t, int32_t>> pending{{first, last}};
  while (!pending.empty()) {
    auto [lo, hi] = pending.back();
    pending.pop_back();
    // The pivot is the middle element, copied because swaps move elements; lo 0 and hi 4 give
    // index 2.
    Variant pivot = a.At(RoundToLong((static_cast<double>(lo) + hi) / 2));
    int32_t i = lo, j = hi;
    // i stops at an element not below the pivot and j at one not above it; the pair is swapped and
    // both move on until j crosses i.
    while (j >= i) {
      while (i < hi && less(a.At(i), pivot)) ++i;
      while (j > lo && less(pivot, a.At(j))) --j;
      if (j < i) break;
      std::swap(a.At(i), a.At(j));
      for (SafeArray* other : others) std::swap(other->At(i), other->At(j));
      ++i;
      --j;
    }
    // After the crossing, lo to j and i to hi are left to sort; a range of one element is not
    // pushed.
    if (lo < j) pending.emplace_back(lo, j);
    if (i < hi) pending.emplace_back(i, hi);
  }
}

std::string SerializeToString(const Variant& array, const std::string& delimiter, bool encode,
                              const std::string& formatMask, const Variant& replace, Report& report) {
  report.At(10);
  if (!IsValid(array)) return {};
  // A delimiter that is blank after trimming becomes a comma; any other delimiter is used
  // untrimmed.
  std::string separator = QdStrMan_Trim(delimiter).empty() ? "," : delimiter;
  bool masked = !QdStrMan_Trim(formatMask).empty();
  CQdString mask(formatMask);
  std::string out;
  const SafeArray& a = *array.AsArray();
  for (int32_t i = a.LBound(1); i <= a.UBound(1); ++i) {
    report.At(20);
    // Each element's text goes through replacement, then optional URL encoding, then the format
    // mask.
    std::string text = QdStrMan_ReplaceStrings(QdStrMan_NullToEmpty(a.At(i)), replace);
    report.At(30);
    if (encode) text = QdStrMan_UrlEncode(text);
    if (masked) text = mask.FormatString({Variant(text)});
    if (i > a.LBound(1)) out += separator;
    out += text;
  }
  return out;
}

}  // namespace qd::array_core
