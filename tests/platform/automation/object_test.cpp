#include <gtest/gtest.h>

#include "platform/automation/create_object.h"
#include "platform/automation/object.h"
#include "tests/support/error_number.h"

using qd::testing::ErrorNumberOf;
using qd::Args;
using qd::InvokeKind;
using qd::Variant;

namespace {

// A small scriptable class using every kind of member.
class Account : public qd::Object {
 public:
  const qd::ClassInfo* Class() const override { return &Info(); }

  double balance = 0;
  std::string owner = "nobody";
  qd::Ref<qd::Object> parent;

  int32_t Count() const { return 3; }

  static const qd::ClassInfo& Info() {
    static const qd::ClassInfo info =
        qd::ClassBuilder<Account>("Account")
            .Property("Balance", [](Account& a) { return a.balance; },
                      [](Account& a, const Variant& v) { a.balance = v.ToDouble(); })
            .Default()
            .Get("Count", &Account::Count)
            .ObjectProperty("Parent", [](Account& a) { return Variant(a.parent); },
                            [](Account& a, const Variant& v) { a.parent = v.ToObject(); })
            .Get("Owner", [](Account& a, Args args) { return args.Has(0) ? args[0].ToString() + a.owner : a.owner; },
                 {0, 1})
            .WithLet([](Account& a, Args, const Variant& v) { a.owner = v.ToString(); })
            .Method("Deposit", [](Account& a, Args args) {
              a.balance += args[0].ToDouble();
              return a.balance;
            }, {1, 1})
            .Method("TakeAll", [](Account& a, Args args) {  // by-reference out parameter
              args[0] = a.balance;
              a.balance = 0;
            }, {1, 1})
            .Method("Describe", [](Account& a, Args args) {
              return args.Opt(0, Variant("Account")).ToString() + ":" + Variant(a.balance).ToString();
            }, {0, 1})
            .Build();
    return info;
  }
};

Variant Invoke(qd::Object& o, std::string_view name, InvokeKind kind, std::vector<Variant> args) {
  Variant result;
  o.Invoke(o.GetMemberId(name), kind, args, result);
  return result;
}

}  // namespace

TEST(Object, LateBoundMembersByName) {
  qd::Ref<Account> acct = qd::MakeRef<Account>();
  EXPECT_EQ(acct->GetMemberId("BALANCE"), qd::kDispIdValue);
  EXPECT_EQ(acct->GetMemberId("deposit"), acct->GetMemberId("Deposit"));
  EXPECT_EQ(acct->TypeName(), "Account");

  acct->Let("balance", Variant(10));
  EXPECT_EQ(acct->Call("Deposit", {Variant(5)}).ToDouble(), 15);
  EXPECT_EQ(acct->Get("Count").ToLong(), 3);
  EXPECT_EQ(acct->DefaultValue().ToDouble(), 15);
  EXPECT_EQ(Variant(acct).ToString(), "15");  // value of an object is its default member

  // Indexed property get with an optional index, and let.
  Invoke(*acct, "Owner", InvokeKind::Let, {Variant("ann")});
  EXPECT_EQ(acct->Get("Owner").ToString(), "ann");
  EXPECT_EQ(acct->Get("Owner", {Variant("dear ")}).ToString(), "dear ann");

  // Object property through Set.
  qd::Ref<Account> other = qd::MakeRef<Account>();
  acct->Set("Parent", Variant(other));
  EXPECT_TRUE(qd::OpIs(acct->Get("Parent"), Variant(other)));
  EXPECT_FALSE(qd::OpIs(acct->Get("Parent"), Variant(acct)));
}

TEST(Object, ByReferenceArgumentsAndMissingOptionals) {
  qd::Ref<Account> acct = qd::MakeRef<Account>();
  acct->balance = 42;
  std::vector<Variant> args{Variant()};
  Variant result;
  acct->Invoke(acct->GetMemberId("TakeAll"), InvokeKind::Method, args, result);
  EXPECT_EQ(args[0].ToDouble(), 42);  // written back
  EXPECT_EQ(acct->balance, 0);

  EXPECT_EQ(Invoke(*acct, "Describe", InvokeKind::GetOrMethod, {Variant::Missing()}).ToString(), "Account:0");
  EXPECT_EQ(Invoke(*acct, "Describe", InvokeKind::GetOrMethod, {Variant("X")}).ToString(), "X:0");
}

TEST(Object, ErrorsOfLateBinding) {
  qd::Ref<Account> acct = qd::MakeRef<Account>();
  struct Case {
    std::function<void()> fn;
    int32_t number;
  } cases[] = {
      {[&] { acct->GetMemberId("Withdraw"); }, 438},
      {[&] { Invoke(*acct, "Count", InvokeKind::Let, {Variant(1)}); }, 438},  // read-only
      {[&] { Invoke(*acct, "Deposit", InvokeKind::GetOrMethod, {}); }, 449},
      {[&] { Invoke(*acct, "Deposit", InvokeKind::GetOrMethod, {Variant(1), Variant(2)}); }, 450},
      {[&] { Invoke(*acct, "Count", InvokeKind::GetOrMethod, {Variant(1)}); }, 450},
      {[&] { Variant r; acct->Invoke(99, InvokeKind::Get, {}, r); }, 438},
      {[&] { acct->NewEnum(); }, 438},
      {[&] { (void)Variant::Nothing().ToString(); }, 91},
      {[&] { qd::OpIs(Variant(1), Variant::Nothing()); }, 424},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ErrorNumberOf(cases[i].fn), cases[i].number) << "case " << i;
}

TEST(Object, EnumerateArraysAndRefCounting) {
  Variant arr = Variant::MakeArray({1, "two", 3.5});
  auto e = qd::EnumerateVariant(arr);
  Variant item;
  std::string seen;
  while (e->Next(item)) seen += item.ToString() + ";";
  EXPECT_EQ(seen, "1;two;3.5;");
  EXPECT_EQ(ErrorNumberOf([] { qd::EnumerateVariant(Variant(5)); }), 13);

  Account* raw = new Account;
  {
    qd::Ref<Account> r(raw);
    Variant v(r);
    EXPECT_EQ(raw->RefCount(), 2);
  }
  // Deleted at zero: covered by the sanitizer build.
}

TEST(CreateObject, RegistryByProgramIdentifier) {
  qd::RegisterClass("Test.Account", [] { return qd::Ref<qd::Object>(new Account); });
  qd::Ref<qd::Object> o = qd::CreateObject("test.ACCOUNT");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->TypeName(), "Account");
  EXPECT_TRUE(qd::IsClassRegistered("TEST.account"));
  EXPECT_EQ(ErrorNumberOf([] { qd::CreateObject("No.SuchClass"); }), 429);
  EXPECT_TRUE(qd::UnregisterClass("Test.Account"));
  EXPECT_EQ(ErrorNumberOf([] { qd::CreateObject("Test.Account"); }), 429);
}

TEST(Errors, StandardTextsAndCurrentError) {
  EXPECT_EQ(qd::StandardErrorText(13), "Type mismatch");
  EXPECT_EQ(qd::StandardErrorText(438), "Object doesn't support this property or method");
  EXPECT_EQ(qd::StandardErrorText(12345), "");
  try {
    qd::RaiseError(9);
    FAIL();
  } catch (const qd::AutomationError& e) {
    EXPECT_EQ(e.info().source, "Microsoft VBScript runtime error");
    EXPECT_EQ(e.info().description, "Subscript out of range");
    qd::SetCurrentError(e.info());
  }
  EXPECT_EQ(qd::CurrentError().number, 9);
  qd::ClearCurrentError();
  EXPECT_FALSE(qd::CurrentError().IsSet());
}
