// Speed of the operators the script engine runs on every expression.
#include <benchmark/benchmark.h>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace {

// Both operands are built from int literals, so this times OpAdd on two operands of one type.
void AddLongs(benchmark::State& state) {
  qd::Variant a(12345), b(678);
  for (auto _ : state) benchmark::DoNotOptimize(qd::OpAdd(a, b));
}
BENCHMARK(AddLongs);

// A double and a 16-bit integer, so the timing includes whatever OpAdd does to combine two
// different types.
void AddDoubleAndInteger(benchmark::State& state) {
  qd::Variant a(1.5), b(int16_t{3});
  for (auto _ : state) benchmark::DoNotOptimize(qd::OpAdd(a, b));
}
BENCHMARK(AddDoubleAndInteger);

// The two strings differ only in letter case, so this times a Text comparison of strings with
// equal letters.
void CompareStringsText(benchmark::State& state) {
  qd::Variant a("Customer Name"), b("customer name");
  for (auto _ : state) benchmark::DoNotOptimize(qd::Compare(a, b, qd::CompareMode::Text));
}
BENCHMARK(CompareStringsText);

void CompareLongs(benchmark::State& state) {
  qd::Variant a(10), b(9);
  for (auto _ : state) benchmark::DoNotOptimize(qd::OpLt(a, b));
}
BENCHMARK(CompareLongs);

void ConcatStrings(benchmark::State& state) {
  qd::Variant a("SELECT * FROM "), b("[tblCalls]");
  for (auto _ : state) benchmark::DoNotOptimize(qd::OpConcat(a, b));
}
BENCHMARK(ConcatStrings);

// Unlike ConcatStrings, the right operand is a number, so the timing includes turning 123456 into
// text.
void ConcatNumberToString(benchmark::State& state) {
  qd::Variant a("ID = "), b(123456);
  for (auto _ : state) benchmark::DoNotOptimize(qd::OpConcat(a, b));
}
BENCHMARK(ConcatNumberToString);

// A 64-character string; each pass makes and drops one copy, and DoNotOptimize keeps the copy from
// being removed.
void CopyStringVariant(benchmark::State& state) {
  qd::Variant a(std::string(64, 'x'));
  for (auto _ : state) {
    qd::Variant copy = a;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(CopyStringVariant);

// A minimal scripted class. Its ClassInfo is built once, on the first call to Info, and exposes a
// read-write X bound to the field x and a read-only Y that yields 0.
class Point : public qd::Object {
 public:
  const qd::ClassInfo* Class() const override { return &Info(); }
  int32_t x = 7;
  static const qd::ClassInfo& Info() {
    static const qd::ClassInfo info =
        qd::ClassBuilder<Point>("Point")
            .Property(
                "X", [](Point& p) { return p.x; }, [](Point& p, const qd::Variant& v) { p.x = v.ToLong(); })
            .Get("Y", [](Point&) { return 0; })
            .Build();
    return info;
  }
};

void InvokeCachedGet(benchmark::State& state) {
  qd::Ref<Point> p = qd::MakeRef<Point>();
  // The member id is looked up once, with the name spelled in lower case, so the loop times only
  // Invoke by id.
  qd::DispId id = p->GetMemberId("x");
  qd::Variant result;
  for (auto _ : state) {
    p->Invoke(id, qd::InvokeKind::GetOrMethod, {}, result);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(InvokeCachedGet);

void LookUpMemberName(benchmark::State& state) {
  qd::Ref<Point> p = qd::MakeRef<Point>();
  // Looks the name up on every pass, the cost that InvokeCachedGet avoids by keeping the id.
  for (auto _ : state) benchmark::DoNotOptimize(p->GetMemberId("X"));
}
BENCHMARK(LookUpMemberName);

}  // namespace
