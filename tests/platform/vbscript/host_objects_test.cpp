// Scripts calling into automation objects of the host: omitted arguments, default
// members, property let/set, by-reference arguments written back, For Each.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/automation/safe_array.h"
#include "tests/platform/vbscript/script_test_util.h"

namespace qd::vbs {
namespace {

// A field of a record: Value is the default member.
class FakeField : public Object {
 public:
  // Value starts as v and is changed only through the Value property's setter.
  explicit FakeField(Variant v) : value(std::move(v)) {}
  const ClassInfo* Class() const override {
    // Built on the first call and then shared by every FakeField. Default() makes Value the
    // default member, so a script that prints a field or joins it with & gets its value, for
    // example Ann.
    static const ClassInfo info =
        ClassBuilder<FakeField>("Field")
            .Property(
                "Value", [](FakeField& f) { return f.value; }, [](FakeField& f, const Variant& v) { f.value = v; })
            .Default()
            .Build();
    return &info;
  }
  // The Value property reads and writes this. rs("tName").Value = "Bob" changes it in place, and
  // the record set keeps the same FakeField, so the next rs("tName") prints Bob.
  Variant value;
};

// A record set of one row: rs("name") and rs.Fields.Item("name") reach a field.
class FakeRecordset : public Object {
 public:
  FakeRecordset() {
    // nID holds an Integer 16, so rs.Item("nID") + 1 prints 17.
    fields["tName"] = Ref<FakeField>(new FakeField(Variant("Ann")));
    fields["nID"] = Ref<FakeField>(new FakeField(Variant(int32_t(16))));
  }
  const ClassInfo* Class() const override {
    static const ClassInfo info =
        ClassBuilder<FakeRecordset>("Recordset")
            .Get("EOF", [](FakeRecordset&) { return false; })
            .Get("Item", [](FakeRecordset& r, Args a) { return Variant(r.fields.at(a[0].ToString())); }, {1, 1})
            .Default()
            .Build();
    return &info;
  }
  Ref<Enumerator> NewEnum() override {
    // For Each visits the fields in the map's key order, and "nID" sorts before "tName", so the
    // loop yields the 16 field and then the Ann field.
    std::vector<Variant> items;
    for (auto& [name, field] : fields) items.emplace_back(field);
    return Ref<Enumerator>(new VectorEnumerator(std::move(items)));
  }
  std::map<std::string, Ref<FakeField>> fields;
};

// A connection that records how it was called.
class FakeConnection : public Object {
 public:
  const ClassInfo* Class() const override {
    static const ClassInfo info =
        ClassBuilder<FakeConnection>("Connection")
            .Method("Execute",
                    [](FakeConnection& c, Args a) {
                      // Each Execute call appends one entry: the first argument, whether the
                      // second was given, and the third as text or "omitted". Conn.Execute("SELECT
                      // 1", , 1) records "SELECT 1|omitted|1".
                      c.calls.push_back(a[0].ToString() + "|" + (a.Has(1) ? "given" : "omitted") + "|" +
                                        (a.Has(2) ? a[2].ToString() : "omitted"));
                      // The check is on the count rather than Has(1), so the write happens
                      // whenever two or more arguments were passed. Conn.Execute "Z", n leaves n =
                      // 3.
                      if (a.size() > 1) a[1] = Variant(int32_t(3));  // records affected, by reference
                      return Variant(Ref<FakeRecordset>(new FakeRecordset));
                    },
                    {1, 3})
            .Method("Swap",
                    [](FakeConnection&, Args a) {
                      // Writes to a[0] and a[1] reach script variables passed by reference. With
                      // Conn.Swap (a), b only b sees the change, because the parenthesised a is
                      // passed as a copy.
                      Variant t = a[0];
                      a[0] = a[1];
                      a[1] = t;
                    },
                    {2, 2})
            .Property(
                "Timeout", [](FakeConnection& c) { return Variant(c.timeout); },
                [](FakeConnection& c, const Variant& v) { c.timeout = v.ToLong(); })
            .ObjectProperty(
                "Owner", [](FakeConnection& c) { return Variant(c.owner); },
                [](FakeConnection& c, const Variant& v) { c.owner = v.ToObject(); })
            .Get("User", [](FakeConnection&) { return Variant("jdoe"); })
            .Build();
    return &info;
  }
  std::vector<std::string> calls;
  // Set through Timeout with ToLong, so the string "30" that a script assigns is stored as 30.
  int32_t timeout = 0;
  // Written by Set Conn.Owner through ObjectProperty. It holds the object itself, so the test
  // compares its pointer with Out.
  Ref<Object> owner;
};

// DataStores(16): a collection whose default member takes the type number.
class FakeStores : public Object {
 public:
  explicit FakeStores(Ref<FakeConnection> c) : conn(std::move(c)) {}
  const ClassInfo* Class() const override {
    static const ClassInfo info = ClassBuilder<FakeStores>("DataStores")
                                      .Method("Item",
                                              [](FakeStores& s, Args a) {
                                                // Remembers the argument of the last Item call.
                                                // DataStores(16) followed by DataStores.Item(32)
                                                // leaves 32 here.
                                                s.lastType = a[0].ToLong();
                                                // Returns the fixture's connection, the one also
                                                // registered as Conn, so Execute calls made through
                                                // DataStores show up in conn->calls.
                                                return Variant(s.conn);
                                              },
                                              {1, 1})
                                      .Default()
                                      .Build();
    return &info;
  }
  Ref<FakeConnection> conn;
  int32_t lastType = 0;
};

struct HostFixture : ::testing::Test {
  HostFixture() {
    engine.setClock(testing::fixedNow);
    engine.addObject("Out", out);
    engine.addObject("Conn", conn);
    engine.addObject("DataStores", Ref<Object>(new FakeStores(conn)));
  }
  Engine engine;
  Ref<testing::Printer> out{new testing::Printer};
  Ref<FakeConnection> conn{new FakeConnection};
};

TEST_F(HostFixture, OmittedArgumentsReachTheObjectAsMissing) {
  // n is never assigned, yet passing it counts as given. Only an empty argument position counts as
  // omitted.
  engine.addCode("Set rs = Conn.Execute(\"SELECT 1\", , 1)\nConn.Execute \"X\"\nCall Conn.Execute(\"Y\", n)");
  EXPECT_EQ(conn->calls, (std::vector<std::string>{"SELECT 1|omitted|1", "X|omitted|omitted", "Y|given|omitted"}));
}

TEST_F(HostFixture, ByReferenceArgumentsAreWrittenBack) {
  engine.addCode(
      "a = 1 : b = \"two\" : Conn.Swap a, b : Out.Print a, b\n"
      "Conn.Swap (a), b : Out.Print a, b\n"
      "Conn.Execute \"Z\", n : Out.Print n");
  // A parenthesised argument is a copy: only b changes in the second call.
  EXPECT_EQ(out->text, "two 1\ntwo two\n3\n");
}

TEST_F(HostFixture, DefaultMembersAndChains) {
  engine.addCode(
      "Set rs = DataStores(16).Execute(\"q\", , 1)\n"
      "Out.Print rs(\"tName\"), rs(\"tName\").Value, rs.Item(\"nID\") + 1\n"
      "rs(\"tName\").Value = \"Bob\" : Out.Print rs(\"tName\")\n"
      "Out.Print DataStores.Item(32).Execute(\"q\")(\"nID\")");
  // Trace: the field prints Ann through its default member, and nID 16 + 1 gives 17. The Value
  // assignment changes the field, so the next read prints Bob. The chained default-member call
  // prints 16.
  EXPECT_EQ(out->text, "Ann Ann 17\nBob\n16\n");
  EXPECT_EQ(static_cast<FakeStores*>(engine.eval("DataStores").AsObject())->lastType, 32);
}

TEST_F(HostFixture, PropertyLetAndSet) {
  engine.addCode("Conn.Timeout = \"30\"\nSet Conn.Owner = Out\nOut.Print Conn.Timeout, TypeName(Conn.Owner)");
  EXPECT_EQ(conn->timeout, 30);
  EXPECT_EQ(conn->owner.get(), out.get());
  EXPECT_EQ(out->text, "30 Printer\n");
}

TEST_F(HostFixture, ForEachOverHostCollection) {
  // s starts Empty, and each field is joined through its default Value member in key order: 16,
  // then Ann.
  engine.addCode("For Each f In Conn.Execute(\"q\") : s = s & f & \";\" : Next : Out.Print s");
  EXPECT_EQ(out->text, "16;Ann;\n");
}

TEST_F(HostFixture, MembersOfAnObjectAddedWithItsMembersAreGlobals) {
  // The third argument true also exposes the object's members as globals, so User alone and
  // App.User reach the same getter.
  engine.addObject("App", conn, true);
  engine.addCode("Out.Print User, App.User");
  EXPECT_EQ(out->text, "jdoe jdoe\n");
}

TEST_F(HostFixture, ScriptObjectsAreUsableFromTheHost) {
  engine.addCode(
      "Class Point\n Public X\n Public Default Function Sum(d) : Sum = X + d : End Function\nEnd Class\n"
      "Function Make() : Set Make = New Point : Make.X = 40 : End Function");
  Variant p = engine.run("Make", {});
  ASSERT_TRUE(p.IsObject());
  Ref<Object> point = p.ToObject();
  EXPECT_EQ(point->Get("X").ToLong(), 40);
  // Calls the script's default Sum from the host: X is 40, plus 2 gives 42.
  EXPECT_EQ(point->Call("Sum", {Variant(int32_t(2))}).ToLong(), 42);
  point->Let("X", Variant(int32_t(1)));
  EXPECT_EQ(point->Get("X").ToLong(), 1);
}

}  // namespace
}  // namespace qd::vbs
