/*
 * Defines small scriptable classes and drives them through late binding by name. Each class
 * returns one static ClassInfo, built once by ClassBuilder, from Class(). The object resolves
 * names to member ids without regard to case and dispatches Get, Let, Set and method calls through
 * that table. Account binds members with lambdas. Teller binds the same kinds of members by
 * pointer and checks them against lambda twins. AreaView binds an interface, and LenientCounter
 * swaps in its own conversions. Failures are checked as error numbers through ErrorNumberOf.
 */
#include <gtest/gtest.h>

#include "platform/automation/create_object.h"
#include "platform/automation/object.h"
#include "tests/support/error_number.h"

using qd::Args;
using qd::InvokeKind;
using qd::Variant;
using qd::testing::ErrorNumberOf;

namespace {

// A small scriptable class using every kind of member.
class Account : public qd::Object {
 public:
  // Every instance returns the same static descriptor, so the member table is shared and never
  // rebuilt per object.
  const qd::ClassInfo* Class() const override { return &Info(); }

  double balance = 0;
  std::string owner = "nobody";
  // Reference-counted link reached only through the Parent object property, which is assigned with
  // Set rather than Let.
  qd::Ref<qd::Object> parent;

  // Bound with Get only, so it is read-only: a Let on Count must raise 438.
  int32_t Count() const { return 3; }

  static const qd::ClassInfo& Info() {
    // A function-local static, built on the first call. Default() follows Balance, so Balance
    // becomes the default member read by DefaultValue and by converting the object to text. The
    // brace pairs bound how many arguments a member takes: Deposit {1,1} raises 449 with none and
    // 450 with two.
    static const qd::ClassInfo info =
        qd::ClassBuilder<Account>("Account")
            .Property(
                "Balance", [](Account& a) { return a.balance; },
                [](Account& a, const Variant& v) { a.balance = v.ToDouble(); })
            .Default()
            .Get("Count", &Account::Count)
            .ObjectProperty(
                "Parent", [](Account& a) { return Variant(a.parent); },
                [](Account& a, const Variant& v) { a.parent = v.ToObject(); })
            .Get("Owner", [](Account& a, Args args) { return args.Has(0) ? args[0].ToString() + a.owner : a.owner; },
                 {0, 1})
            .WithLet([](Account& a, Args, const Variant& v) { a.owner = v.ToString(); })
            .Method("Deposit",
                    [](Account& a, Args args) {
                      // The argument is converted to double and added, and the new balance is
                      // returned; from 10, Deposit(5) yields 15.
                      a.balance += args[0].ToDouble();
                      return a.balance;
                    },
                    {1, 1})
            .Method("TakeAll",
                    [](Account& a, Args args) {  // by-reference out parameter
                      // Assigning into args writes back into the caller's argument vector, which
                      // is how the by-reference test reads 42 after the call.
                      args[0] = a.balance;
                      a.balance = 0;
                    },
                    {1, 1})
            .Method("Describe",
                    [](Account& a, Args args) {
                      // Opt falls back to "Account" when argument 0 is absent or Missing, so with
                      // balance 0 the result is "Account:0" and with "X" it is "X:0".
                      return args.Opt(0, Variant("Account")).ToString() + ":" + Variant(a.balance).ToString();
                    },
                    {0, 1})
            .Build();
    return info;
  }
};

// Members bound by pointer, next to the same members bound by lambdas that
// convert the standard way: both must behave alike.
class Teller : public qd::Object {
 public:
  const qd::ClassInfo* Class() const override { return &Info(); }

  std::string name = "ann";
  int32_t count = 0;
  int16_t small = 0;
  bool open = false;
  double rate = 0;
  Variant tag;

  const std::string& get_Name() const { return name; }
  void put_Name(const std::string& v) { name = v; }
  int32_t get_Count() const { return count; }
  void put_Count(int32_t v) { count = v; }
  void put_Small(int16_t v) { small = v; }
  bool get_Open() const { return open; }
  void put_Open(bool v) { open = v; }
  void put_Rate(double v) { rate = v; }
  // The index is converted to int32_t before the call: with name "12", Get Label("3") yields
  // "123".
  std::string Label(int32_t index) const { return name + std::to_string(index); }
  // The index comes first and the assigned value last, so Let Label(5, "x") stores "x5".
  void PutLabel(int32_t index, const std::string& v) { name = v + std::to_string(index); }
  std::string Repeat(const std::string& text, int32_t times, bool upper) const {
    std::string out;
    // With upper true each copy is wrapped in angle brackets: ("ab", 2, true) gives "<ab><ab>".
    for (int32_t i = 0; i < times; ++i) out += upper ? "<" + text + ">" : text;
    return out;
  }
  // Whether the optional argument came: a Variant parameter past the end is Missing.
  bool Given(const Variant& first, Variant second) { return !first.IsMissing() && !second.IsMissing(); }
  // Returns void, so the late-bound call yields an Empty result.
  void Reset() { count = 0; }
  // One name for the getter and the setter, as the system's own objects have.
  const std::string& Title() const noexcept { return name; }
  // Overloaded with the getter above; qd::Getter and qd::Setter select each overload. The setter
  // prefixes "t:", so assigning 3.5 stores "t:3.5".
  void Title(std::string_view v) { name = "t:" + std::string(v); }
  long steps = 0;
  void Advance(long by) noexcept { steps += by; }

  static const qd::ClassInfo& Info() {
    // Pointer-bound members take their argument count and conversions from the C++ parameter
    // types. Given overrides the count with {1,2}, which makes its second argument optional. The
    // ByLambda puts convert by hand with the Variant conversions, and the tests compare them with
    // the pointer-bound setters. Tally binds the count data member directly.
    static const qd::ClassInfo info =
        qd::ClassBuilder<Teller>("Teller")
            .Property("Name", &Teller::get_Name, &Teller::put_Name)
            .Property("Count", &Teller::get_Count, &Teller::put_Count)
            .Put("Small", &Teller::put_Small)
            .Property("Open", &Teller::get_Open, &Teller::put_Open)
            .Put("Rate", &Teller::put_Rate)
            .Get("Label", &Teller::Label)
            .WithLet(&Teller::PutLabel)
            .Method("Repeat", &Teller::Repeat)
            .Method("Given", &Teller::Given, {1, 2})
            .Method("Reset", &Teller::Reset)
            .Put("CountByLambda", [](Teller& t, const Variant& v) { t.count = v.ToLong(); })
            .Put("SmallByLambda", [](Teller& t, const Variant& v) { t.small = v.ToInteger(); })
            .Put("OpenByLambda", [](Teller& t, const Variant& v) { t.open = v.ToBool(); })
            .Put("RateByLambda", [](Teller& t, const Variant& v) { t.rate = v.ToDouble(); })
            .Put("NameByLambda", [](Teller& t, const Variant& v) { t.name = v.ToString(); })
            .Property("Tally", &Teller::count)
            .Property("Title", qd::Getter(&Teller::Title), qd::Setter(&Teller::Title))
            .Method("Advance", &Teller::Advance)
            .Build();
    return info;
  }
};

// An interface and a late-bound view of an object through it.
class IArea {
 public:
  virtual ~IArea() = default;
  virtual double get_Area() const = 0;
  virtual void put_Area(double value) = 0;
  virtual std::string Describe(const std::string& unit) = 0;
};

// Concrete target for the interface view; side starts at 2, so the area starts at 4.
class Square : public IArea {
 public:
  double side = 2;
  double get_Area() const override { return side * side; }
  void put_Area(double value) override { side = value; }
  // Formats the area as Variant text and appends the unit: area 9 with " m2" gives "9 m2".
  std::string Describe(const std::string& unit) override { return Variant(get_Area()).ToString() + unit; }
};

// Its members are IArea member pointers; the interface test shows Get, Let and Describe reaching
// the referenced Square.
class AreaView : public qd::Object {
 public:
  // Stores a reference, not a copy, so the target must outlive the view.
  explicit AreaView(IArea& target) : target_(target) {}
  const qd::ClassInfo* Class() const override { return &Info(); }
  IArea& Interface() const { return target_; }

  static const qd::ClassInfo& Info() {
    static const qd::ClassInfo info = qd::ClassBuilder<AreaView>("IArea")
                                          .Property("Area", &IArea::get_Area, &IArea::put_Area)
                                          .Method("Describe", &IArea::Describe)
                                          .Build();
    return info;
  }

 private:
  IArea& target_;
};

// Conversions of another layer: anything that is not a number counts as 0.
struct LenientConversions : qd::VariantConversions {
  // Returns 0 for any non-numeric value instead of raising, so Let Count "abc" stores 0 without an
  // error.
  static int32_t ToLong(const Variant& v) { return qd::IsNumeric(v) ? v.ToLong() : 0; }
};

class LenientCounter : public qd::Object {
 public:
  const qd::ClassInfo* Class() const override { return &Info(); }
  // Starts at -1 so the test can tell that a Let of "abc" really stored 0.
  int32_t count = -1;
  void put_Count(int32_t v) { count = v; }
  static const qd::ClassInfo& Info() {
    // The second template argument supplies the conversions that pointer-bound members use for
    // their parameters.
    static const qd::ClassInfo info = qd::ClassBuilder<LenientCounter, LenientConversions>("LenientCounter")
                                          .Put("Count", &LenientCounter::put_Count)
                                          .Build();
    return info;
  }
};

// Looks up the id and then invokes with an explicit kind. Because args is taken by value, any
// by-reference write-back lands in this local copy and is lost.
Variant Invoke(qd::Object& o, std::string_view name, InvokeKind kind, std::vector<Variant> args) {
  Variant result;
  o.Invoke(o.GetMemberId(name), kind, args, result);
  return result;
}

}  // namespace

TEST(Object, LateBoundMembersByName) {
  qd::Ref<Account> acct = qd::MakeRef<Account>();
  // Lookup ignores case, and the default member resolves to kDispIdValue.
  EXPECT_EQ(acct->GetMemberId("BALANCE"), qd::kDispIdValue);
  EXPECT_EQ(acct->GetMemberId("deposit"), acct->GetMemberId("Deposit"));
  EXPECT_EQ(acct->TypeName(), "Account");

  // The lower-case name still reaches Balance, setting 10 before Deposit(5) brings it to 15.
  acct->Let("balance", Variant(10));
  EXPECT_EQ(acct->Call("Deposit", {Variant(5)}).ToDouble(), 15);
  EXPECT_EQ(acct->Get("Count").ToLong(), 3);
  EXPECT_EQ(acct->DefaultValue().ToDouble(), 15);
  EXPECT_EQ(Variant(acct).ToString(), "15");  // value of an object is its default member

  // Indexed property get with an optional index, and let.
  Invoke(*acct, "Owner", InvokeKind::Let, {Variant("ann")});
  EXPECT_EQ(acct->Get("Owner").ToString(), "ann");
  // The optional argument is prefixed to the owner: "dear " + "ann".
  EXPECT_EQ(acct->Get("Owner", {Variant("dear ")}).ToString(), "dear ann");

  // Object property through Set.
  qd::Ref<Account> other = qd::MakeRef<Account>();
  acct->Set("Parent", Variant(other));
  // OpIs compares object identity, so the stored parent matches other and not acct.
  EXPECT_TRUE(qd::OpIs(acct->Get("Parent"), Variant(other)));
  EXPECT_FALSE(qd::OpIs(acct->Get("Parent"), Variant(acct)));
}

TEST(Object, ByReferenceArgumentsAndMissingOptionals) {
  qd::Ref<Account> acct = qd::MakeRef<Account>();
  acct->balance = 42;
  // One Empty slot to receive the out parameter.
  std::vector<Variant> args{Variant()};
  Variant result;
  // Called directly rather than through the helper, so the write-back reaches this vector.
  acct->Invoke(acct->GetMemberId("TakeAll"), InvokeKind::Method, args, result);
  EXPECT_EQ(args[0].ToDouble(), 42);  // written back
  EXPECT_EQ(acct->balance, 0);

  EXPECT_EQ(Invoke(*acct, "Describe", InvokeKind::GetOrMethod, {Variant::Missing()}).ToString(), "Account:0");
  EXPECT_EQ(Invoke(*acct, "Describe", InvokeKind::GetOrMethod, {Variant("X")}).ToString(), "X:0");
}

TEST(Object, ErrorsOfLateBinding) {
  qd::Ref<Account> acct = qd::MakeRef<Account>();
  struct Case {
    // Each case pairs a callable with the error number it must raise; the loop below prints the
    // index of any case that fails.
    std::function<void()> fn;
    int32_t number;
  } cases[] = {
      {[&] { acct->GetMemberId("Withdraw"); }, 438},
      {[&] { Invoke(*acct, "Count", InvokeKind::Let, {Variant(1)}); }, 438},  // read-only
      {[&] { Invoke(*acct, "Deposit", InvokeKind::GetOrMethod, {}); }, 449},
      {[&] {
         // Two arguments exceed Deposit's upper bound of one.
         Invoke(*acct, "Deposit", InvokeKind::GetOrMethod, {Variant(1), Variant(2)});
       },
       450},
      {[&] { Invoke(*acct, "Count", InvokeKind::GetOrMethod, {Variant(1)}); }, 450},
      {[&] {
         Variant r;
         // 99 matches no member id of Account.
         acct->Invoke(99, InvokeKind::Get, {}, r);
       },
       438},
      {[&] { acct->NewEnum(); }, 438},
      {[&] { (void)Variant::Nothing().ToString(); }, 91},
      {[&] { qd::OpIs(Variant(1), Variant::Nothing()); }, 424},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ErrorNumberOf(cases[i].fn), cases[i].number) << "case " << i;
}

TEST(Object, MemberFunctionsBindWithConvertedArguments) {
  qd::Ref<Teller> t = qd::MakeRef<Teller>();
  // The number 12 is converted to the text "12" for the string setter.
  t->Let("Name", Variant(12));
  EXPECT_EQ(t->name, "12");
  EXPECT_EQ(t->Get("Name").ToString(), "12");
  t->Let("Count", Variant("41.5"));  // rounded as CLng rounds
  EXPECT_EQ(t->count, 42);
  // The getter returns int32_t, which surfaces as a Long variant.
  EXPECT_EQ(t->Get("Count").Type(), qd::VarType::Long);
  t->Let("Small", Variant(7.0));
  EXPECT_EQ(t->small, 7);
  t->Let("Open", Variant("True"));
  EXPECT_TRUE(t->Get("Open").ToBool());
  t->Let("Rate", Variant("2.5"));
  EXPECT_EQ(t->rate, 2.5);

  // Indexed property: the index arguments come first, the new value last.
  EXPECT_EQ(t->Get("Label", {Variant("3")}).ToString(), "123");
  Invoke(*t, "Label", InvokeKind::Let, {Variant(5), Variant("x")});
  EXPECT_EQ(t->name, "x5");

  EXPECT_EQ(t->Call("Repeat", {Variant("ab"), Variant(2), Variant(true)}).ToString(), "<ab><ab>");
  // Each argument is converted to its parameter type: 1 becomes "1", "3" becomes 3 and 0 becomes
  // false, giving "111".
  EXPECT_EQ(t->Call("Repeat", {Variant(1), Variant("3"), Variant(0)}).ToString(), "111");
  EXPECT_TRUE(t->Call("Given", {Variant(1), Variant(2)}).ToBool());
  EXPECT_FALSE(t->Call("Given", {Variant(1)}).ToBool());  // omitted: Missing
  EXPECT_FALSE(t->Call("Given", {Variant::Missing(), Variant(2)}).ToBool());
  t->count = 9;
  EXPECT_TRUE(t->Call("Reset").IsEmpty());
  EXPECT_EQ(t->count, 0);
}

TEST(Object, MemberFunctionsRaiseWhatTheLambdaPathRaises) {
  qd::Ref<Teller> t = qd::MakeRef<Teller>();
  struct Case {
    const char* member;
    Variant value;
  } cases[] = {
      {"Count", Variant("abc")},  {"Count", Variant::Null()}, {"Count", Variant(1e12)},   {"Count", Variant::Missing()},
      {"Small", Variant(40000)},  {"Small", Variant("x")},    {"Open", Variant("maybe")}, {"Open", Variant::Null()},
      {"Rate", Variant("1,2,3")}, {"Rate", Variant::Null()},  {"Name", Variant::Null()},  {"Name", Variant::Missing()},
      {"Count", Variant(7)},
  };
  for (const auto& c : cases) {
    // The same value sent through the pointer-bound setter and through its lambda twin must raise
    // the same error number.
    int32_t byMember = ErrorNumberOf([&] { t->Let(c.member, c.value); });
    int32_t byLambda = ErrorNumberOf([&] { t->Let(std::string(c.member) + "ByLambda", c.value); });
    EXPECT_EQ(byMember, byLambda) << c.member << " " << qd::TypeName(c.value);
  }
  // The three checks below also pin the absolute numbers, so both paths cannot drift together
  // unnoticed.
  EXPECT_EQ(ErrorNumberOf([&] { t->Let("Count", Variant("abc")); }), 13);
  EXPECT_EQ(ErrorNumberOf([&] { t->Let("Count", Variant::Null()); }), 94);
  EXPECT_EQ(ErrorNumberOf([&] { t->Let("Small", Variant(40000)); }), 6);

  // Arity comes from the member's parameters unless given.
  EXPECT_EQ(ErrorNumberOf([&] { t->Call("Repeat", {Variant("a"), Variant(1)}); }), 449);
  EXPECT_EQ(ErrorNumberOf([&] { t->Call("Repeat", {Variant("a"), Variant(1), Variant(true), Variant(1)}); }), 450);
  EXPECT_EQ(ErrorNumberOf([&] { t->Call("Given", {}); }), 449);
  // Count takes no index, so any argument raises 450.
  EXPECT_EQ(ErrorNumberOf([&] { t->Get("Count", {Variant(1)}); }), 450);
}

TEST(Object, DataMembersAndOverloadedAccessorsBind) {
  qd::Ref<Teller> t = qd::MakeRef<Teller>();
  // The data member converts the way put_Count does, rounding "41.5" to 42.
  t->Let("Tally", Variant("41.5"));
  EXPECT_EQ(t->count, 42);
  EXPECT_EQ(t->Get("Tally").Type(), qd::VarType::Long);
  for (const Variant& bad : {Variant("abc"), Variant::Null(), Variant(1e12), Variant(7)}) {
    EXPECT_EQ(ErrorNumberOf([&] { t->Let("Tally", bad); }), ErrorNumberOf([&] { t->Let("CountByLambda", bad); }))
        << qd::TypeName(bad);
  }

  t->Let("Title", Variant(3.5));  // a view parameter reads the converted text
  EXPECT_EQ(t->name, "t:3.5");
  EXPECT_EQ(t->Get("Title").ToString(), "t:3.5");
  EXPECT_EQ(ErrorNumberOf([&] { t->Let("Title", Variant::Null()); }), 94);

  // "2" is converted to 2 and then -5 is added, so steps is 2 - 5 = -3.
  t->Call("Advance", {Variant("2")});
  t->Call("Advance", {Variant(-5)});
  EXPECT_EQ(t->steps, -3);
  EXPECT_EQ(ErrorNumberOf([&] { t->Call("Advance", {Variant("far")}); }), 13);
  EXPECT_EQ(ErrorNumberOf([&] { t->Call("Advance", {}); }), 449);
}

TEST(Object, InterfaceViewsBindTheInterfacesMembers) {
  Square square;
  qd::Ref<AreaView> view = qd::MakeRef<AreaView>(square);
  EXPECT_EQ(view->Get("Area").ToDouble(), 4);
  // put_Area sets side to 3, not the area, so Describe later reports 9.
  view->Let("Area", Variant("3"));
  EXPECT_EQ(square.side, 3);
  EXPECT_EQ(view->Call("Describe", {Variant(" m2")}).ToString(), "9 m2");
  EXPECT_EQ(ErrorNumberOf([&] { view->Let("Area", Variant("wide")); }), 13);
}

TEST(Object, MemberBindingUsesTheBuildersConversions) {
  qd::Ref<LenientCounter> c = qd::MakeRef<LenientCounter>();
  // The lenient conversion turns "abc" into 0 without raising.
  c->Let("Count", Variant("abc"));
  EXPECT_EQ(c->count, 0);
  c->Let("Count", Variant(5));
  EXPECT_EQ(c->count, 5);
}

TEST(Object, EnumerateArraysAndRefCounting) {
  Variant arr = Variant::MakeArray({1, "two", 3.5});
  auto e = qd::EnumerateVariant(arr);
  Variant item;
  std::string seen;
  while (e->Next(item)) seen += item.ToString() + ";";
  EXPECT_EQ(seen, "1;two;3.5;");
  // A scalar cannot be enumerated and raises 13.
  EXPECT_EQ(ErrorNumberOf([] { qd::EnumerateVariant(Variant(5)); }), 13);

  // The Ref below takes ownership of this raw pointer.
  Account* raw = new Account;
  {
    qd::Ref<Account> r(raw);
    Variant v(r);
    // The Ref and the Variant each hold one reference.
    EXPECT_EQ(raw->RefCount(), 2);
  }
  // Deleted at zero: covered by the sanitizer build.
}

TEST(CreateObject, RegistryByProgramIdentifier) {
  // The factory returns a fresh Account on each creation.
  qd::RegisterClass("Test.Account", [] { return qd::Ref<qd::Object>(new Account); });
  // Program identifiers are matched without regard to case.
  qd::Ref<qd::Object> o = qd::CreateObject("test.ACCOUNT");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->TypeName(), "Account");
  EXPECT_TRUE(qd::IsClassRegistered("TEST.account"));
  EXPECT_EQ(ErrorNumberOf([] { qd::CreateObject("No.SuchClass"); }), 429);
  // Returns true because the class was registered; afterwards creation raises 429 again.
  EXPECT_TRUE(qd::UnregisterClass("Test.Account"));
  EXPECT_EQ(ErrorNumberOf([] { qd::CreateObject("Test.Account"); }), 429);
}

TEST(Errors, StandardTextsAndCurrentError) {
  EXPECT_EQ(qd::StandardErrorText(13), "Type mismatch");
  EXPECT_EQ(qd::StandardErrorText(438), "Object doesn't support this property or method");
  // An unknown number yields empty text.
  EXPECT_EQ(qd::StandardErrorText(12345), "");
  try {
    qd::RaiseError(9);
    FAIL();
  } catch (const qd::AutomationError& e) {
    EXPECT_EQ(e.info().source, "Microsoft VBScript runtime error");
    EXPECT_EQ(e.info().description, "Subscript out of range");
    // Stores the caught info as the current error until ClearCurrentError resets it.
    qd::SetCurrentError(e.info());
  }
  EXPECT_EQ(qd::CurrentError().number, 9);
  qd::ClearCurrentError();
  EXPECT_FALSE(qd::CurrentError().IsSet());
}
