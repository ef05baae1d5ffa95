// Save and Open of the persisted XML form.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "platform/ado/ado_error.h"
#include "platform/ado/recordset.h"
#include "platform/automation/ole_date.h"
#include "tests/support/error_number.h"
#include "tests/support/temp_folder.h"

namespace qd::ado {
namespace {

using testing::ErrorNumberOf;
using testing::TempFolder;

// Builds a fixture path from QD_SOURCE_DIR. When the variable is unset it uses the working folder,
// so the test then finds its fixtures only when run from the source root.
std::string fixture(const std::string& name) {
  const char* root = std::getenv("QD_SOURCE_DIR");
  std::string base = root ? root : ".";
  return base + "/tests/platform/ado/fixtures/" + name;
}

TEST(PersistedXmlTest, HandWrittenFileOpensWithTypesAliasesAndNulls) {
  Ref<Recordset> rs = MakeRef<Recordset>();
  rs->cursorLocation = 3;
  // Opening with a file name as the source and no connection reads the persisted rowset from that
  // file. The checks below expect the fixture to hold six columns and three rows.
  rs->Open(Variant(fixture("session_rowset.xml")), Variant());
  ASSERT_EQ(rs->FieldCount(), 6);
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(rs->Column(0).type, adInteger);
  EXPECT_FALSE(rs->Column(0).nullable);
  EXPECT_EQ(rs->Column(1).type, adVarWChar);
  EXPECT_EQ(rs->Column(1).definedSize, 255);
  EXPECT_EQ(rs->Column(2).name, "Display Name");
  EXPECT_EQ(rs->Column(3).type, adDate);
  EXPECT_EQ(rs->Column(4).type, adBoolean);
  EXPECT_EQ(rs->Column(5).type, adCurrency);

  // Field names are matched without regard to case, so "display name" finds the column declared as
  // "Display Name". An integer column comes back as a Long variant.
  EXPECT_EQ(rs->Value("nDSType").Type(), VarType::Long);
  EXPECT_EQ(rs->Value("display name").ToString(), "Users");
  DateTimeParts p = SplitOleDate(rs->Value("dChecked").AsDate());
  EXPECT_EQ(p.year, 2025);
  EXPECT_EQ(p.minute, 30);
  EXPECT_TRUE(rs->Value("fEnabled").AsBool());
  // Currency is held as a 64-bit integer scaled by 10000, as the currency test below shows, so
  // 125000 here stands for 12.5.
  EXPECT_EQ(rs->Value("cQuota").AsCurrency(), 125000);

  // The data-source lookup of the setup: filter on the type, read the location.
  rs->SetFilter(Variant("nDSType=8"));
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(rs->Value("tLocation").ToString(), "DBSRV01%5CPROD+A");
  EXPECT_EQ(rs->Value("Display Name").ToString(), "Licences & settings");
  // An attribute missing from a row reads back as Null, not as an empty or zero value.
  EXPECT_TRUE(rs->Value("dChecked").IsNull());
  EXPECT_FALSE(rs->Value("fEnabled").AsBool());

  rs->SetFilter(Variant("nDSType=32"));
  EXPECT_TRUE(rs->Value("tLocation").IsNull());
  EXPECT_EQ(rs->Value("Display Name").ToString(), "Project 'Alpha'");
  // -1 in scaled units is a currency of -0.0001.
  EXPECT_EQ(rs->Value("cQuota").AsCurrency(), -1);
}

TEST(PersistedXmlTest, SaveThenOpenKeepsSchemaAndValues) {
  TempFolder folder;
  Ref<Recordset> rs = MakeRef<Recordset>();
  // Appending fields before an Open with no source gives a recordset whose schema is just these
  // six columns; the large size makes tMemo a long text column.
  rs->AppendField("nID", adInteger);
  rs->AppendField("Last Name", adVarWChar, 40);
  rs->AppendField("nScore", adDouble);
  rs->AppendField("dWhen", adDBTimeStamp);
  rs->AppendField("fOn", adBoolean);
  rs->AppendField("tMemo", adLongVarWChar, 1073741823);
  rs->Open(Variant(), Variant());
  // AddNew with a name array and a value array adds a whole row at once. The values are XML
  // special characters, a double with no exact decimal form, a leap-day timestamp and an embedded
  // CR LF, and each must survive the round trip.
  rs->AddNew(Variant::MakeArray({"nID", "Last Name", "nScore", "dWhen", "fOn", "tMemo"}),
             Variant::MakeArray({Variant(1), Variant("<A & \"B\">"), Variant(0.1 + 0.2),
                                 Variant::Date(MakeOleDate({2024, 2, 29, 13, 14, 15})), Variant(true),
                                 Variant("line1\r\nline2")}));
  // The second row sets only nID, so every other column stays Null and is written as a missing
  // attribute.
  rs->AddNew();
  rs->SetValue(0, Variant(2));
  rs->Update();
  const std::string path = folder.file("saved.xml");
  rs->Save(path);
  // The test relies on Save accepting the path this recordset wrote itself, while the other
  // recordset below gets FileAlreadyExists for the same path.
  EXPECT_EQ(ErrorNumberOf([&] { rs->Save(folder.file("saved.xml")); }), 0);  // its own file again
  Ref<Recordset> other = MakeRef<Recordset>();
  other->AppendField("x", adInteger);
  other->Open(Variant(), Variant());
  EXPECT_EQ(ErrorNumberOf([&] { other->Save(path); }), adoerr::FileAlreadyExists);

  // The file is in the rowset layout with its namespaces.
  pugi::xml_document doc;
  // pugixml reads the saved file on its own, without Recordset, to check the root element, the rs
  // and z namespace declarations and the schema id of the rowset layout.
  ASSERT_TRUE(doc.load_file(path.c_str()));
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "xml");
  EXPECT_STREQ(root.attribute("xmlns:rs").value(), "urn:schemas-microsoft-com:rowset");
  EXPECT_STREQ(root.attribute("xmlns:z").value(), "#RowsetSchema");
  EXPECT_STREQ(root.child("s:Schema").attribute("id").value(), "RowsetSchema");
  pugi::xml_node second = root.child("rs:data").child("z:row").next_sibling("z:row");
  EXPECT_TRUE(second.attribute("nID"));
  // A pugixml attribute converts to false when it is absent, so these two lines check presence,
  // not value.
  EXPECT_FALSE(second.attribute("nScore")) << "a Null is an absent attribute";

  Ref<Recordset> back = MakeRef<Recordset>();
  // Passing adCmdFile, with -1 for the cursor and lock arguments, reads the file back. The loop
  // then compares names and types column by column with the recordset that wrote it.
  back->Open(Variant(path), Variant(), -1, -1, adCmdFile);
  ASSERT_EQ(back->FieldCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(back->Column(i).name, rs->Column(i).name);
    EXPECT_EQ(back->Column(i).type, rs->Column(i).type) << rs->Column(i).name;
  }
  EXPECT_EQ(back->Value("Last Name").ToString(), "<A & \"B\">");
  // This uses exact equality, not a tolerance. 0.1 + 0.2 is not 0.3 in binary, so the saved text
  // must carry enough digits to give back the very same double.
  EXPECT_EQ(back->Value("nScore").AsDouble(), 0.1 + 0.2);
  EXPECT_EQ(back->Value("dWhen").AsDate(), MakeOleDate({2024, 2, 29, 13, 14, 15}));
  EXPECT_TRUE(back->Value("fOn").AsBool());
  EXPECT_EQ(back->Value("tMemo").ToString(), "line1\r\nline2");
  back->MoveNext();
  EXPECT_EQ(back->Value(0).ToLong(), 2);
  EXPECT_TRUE(back->Value("nScore").IsNull());
  EXPECT_TRUE(back->Value("Last Name").IsNull());
}

TEST(PersistedXmlTest, DamagedFilesAreRefused) {
  // There are three kinds of damage: well-formed XML without a schema, XML cut off inside its root
  // tag, and text that is not XML at all. Each must raise ProviderFailure and leave the recordset
  // closed.
  for (const char* text : {"<xml><notaschema/></xml>", "<xml", "plain text"}) {
    Ref<Recordset> rs = MakeRef<Recordset>();
    EXPECT_EQ(ErrorNumberOf([&] { rs->OpenXml(text); }), adoerr::ProviderFailure) << text;
    EXPECT_EQ(rs->State(), adStateClosed);
  }
  Ref<Recordset> rs = MakeRef<Recordset>();
  // A missing file gives FileNotFound rather than ProviderFailure, so callers can tell an absent
  // file from a damaged one.
  EXPECT_EQ(ErrorNumberOf([&] { rs->OpenFile("/nonexistent/file.xml"); }), adoerr::FileNotFound);
}

// A persisted file with one column of the given type and two rows: a Null, then `value`.
std::string oneValueFile(const std::string& datatype, const std::string& value) {
  // The first z:row has no nFieldID attribute and so holds a Null. That puts the value under test
  // in row 2, which the error messages below must name.
  return "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
         " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
         "<s:ElementType name='row' content='eltOnly'><s:AttributeType name='nFieldID' rs:number='1'>"
         "<s:datatype " +
         datatype + "/></s:AttributeType></s:ElementType></s:Schema><rs:data><z:row/><z:row nFieldID='" + value +
         "'/></rs:data></xml>";
}

// Values that are not of their column's type, or longer than its dt:maxLength,
// refuse the file with a message that names the row, the column and the value.
TEST(PersistedXmlTest, ValuesOfTheWrongTypeOrLengthAreRefused) {
  // Each case pairs a datatype attribute string and a value with whether Open must accept them.
  // For example, 2147483648 is one past the largest 32-bit int, 40000 lies beyond the i2 range of
  // -32768 to 32767, and -1 falls below the unsigned ui1 range.
  struct Case {
    std::string datatype;
    std::string value;
    bool accepted;
  } cases[] = {
      {"dt:type='int'", "1.9", false},
      {"dt:type='int'", "abc", false},
      {"dt:type='int'", "2147483648", false},
      {"dt:type='int'", "-42", true},
      {"dt:type='i2'", "40000", false},
      {"dt:type='ui1'", "-1", false},
      {"dt:type='float'", "1.5E+3", true},
      {"dt:type='float'", "x1", false},
      {"dt:type='number' rs:dbtype='currency'", "12.5", true},
      {"dt:type='number' rs:dbtype='currency'", "12,5x", false},
      {"dt:type='number' rs:dbtype='currency'", "922337203685477.5808", false},
      {"dt:type='dateTime' rs:dbtype='variantdate'", "notadate", false},
      {"dt:type='dateTime' rs:dbtype='variantdate'", "2025-03-01T08:30:00", true},
      {"dt:type='time'", "08:30:00", true},
      {"dt:type='boolean'", "maybe", false},
      {"dt:type='boolean'", "True", true},
      {"dt:type='bin.hex'", "0g", false},
      {"dt:type='bin.hex'", "0a1", false},
      {"dt:type='bin.hex' dt:maxLength='2'", "0a1b", true},
      {"dt:type='bin.hex' dt:maxLength='2'", "0a1b2c", false},
      {"dt:type='string' dt:maxLength='3'", "abc", true},
      {"dt:type='string' dt:maxLength='3'", "\xc3\xa4\xc3\xb6\xc3\xbc", true},  // three characters
      {"dt:type='string' dt:maxLength='3'", "abcd", false},
      {"dt:type='string'", std::string(300, 'x'), true},  // no maxLength given: no limit
  };
  // For bin.hex, dt:maxLength counts bytes: 0a1b is two bytes and fits a limit of 2, 0a1b2c is
  // three and does not, and 0a1 is refused for its odd digit count. For string the limit counts
  // characters, so the six-byte UTF-8 value passes a limit of 3.
  for (const Case& c : cases) {
    Ref<Recordset> rs = MakeRef<Recordset>();
    int32_t number = 0;
    std::string description;
    // Open failures arrive as AutomationError. The number and description are kept so a failing
    // case can be reported with its message.
    try {
      rs->OpenXml(oneValueFile(c.datatype, c.value));
    } catch (const AutomationError& e) {
      number = e.number();
      description = e.info().description;
    }
    if (c.accepted) {
      EXPECT_EQ(number, 0) << c.datatype << " " << c.value << ": " << description;
      // Two rows are expected: the leading Null row and the row holding the value.
      EXPECT_EQ(rs->RecordCount(), 2) << c.datatype << " " << c.value;
      continue;
    }
    EXPECT_EQ(number, adoerr::ProviderFailure) << c.datatype << " " << c.value;
    EXPECT_EQ(rs->State(), adStateClosed);
    EXPECT_NE(description.find("Row 2"), std::string::npos) << description;
    EXPECT_NE(description.find("nFieldID"), std::string::npos) << description;
    // A length error may describe the limit instead of quoting the value, so the quoted value is
    // required only when the message does not mention maxLength.
    if (description.find("maxLength") == std::string::npos) {
      EXPECT_NE(description.find("\"" + c.value + "\""), std::string::npos) << description;
    }
  }
}

// Currency values are read and written exactly, through the whole range.
TEST(PersistedXmlTest, CurrencyIsExactFixedPoint) {
  struct Case {
    const char* text;
    int64_t scaled;
  } cases[] = {
      {"900000000000000.1234", 9000000000000001234},
      {"922337203685477.5807", INT64_MAX},
      {"-922337203685477.5808", INT64_MIN},
      {"-0.0001", -1},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    Ref<Recordset> rs = MakeRef<Recordset>();
    rs->OpenXml(oneValueFile("dt:type='number' rs:dbtype='currency'", c.text));
    rs->MoveNext();
    EXPECT_EQ(rs->Value(0).AsCurrency(), c.scaled) << c.text;
    Ref<Recordset> back = MakeRef<Recordset>();
    // The value is read, saved to XML text and read again. 900000000000000.1234 has more
    // significant digits than a double holds, so it comes back equal only if both directions keep
    // it exact.
    back->OpenXml(rs->SaveXml());
    back->MoveNext();
    EXPECT_EQ(back->Value(0).AsCurrency(), c.scaled) << c.text;
  }
}

// XML cannot hold a NUL character: Save refuses such text instead of cutting it,
// and a file with &#0; is refused instead of read cut short.
TEST(PersistedXmlTest, TextWithANulCharacterIsNeverCut) {
  TempFolder folder;
  Ref<Recordset> rs = MakeRef<Recordset>();
  rs->AppendField("tText", adVarWChar, 40);
  rs->Open(Variant(), Variant());
  // The std::string constructor with a length keeps the embedded NUL, giving a seven-character
  // value; a plain literal would stop at "abc".
  rs->AddNew(Variant("tText"), Variant(std::string("abc\0def", 7)));
  const std::string path = folder.file("nul.xml");
  EXPECT_EQ(ErrorNumberOf([&] { rs->Save(path); }), adoerr::WrongValueType);
  // The refusal comes before any file is created, so no partial file is left at the path.
  EXPECT_FALSE(std::filesystem::exists(path));

  // Decimal, hexadecimal and zero-padded spellings of character zero are each refused.
  for (const char* reference : {"&#0;", "&#x0;", "&#00;"}) {
    Ref<Recordset> back = MakeRef<Recordset>();
    std::string file = oneValueFile("dt:type='string'", std::string("abc") + reference + "def");
    EXPECT_EQ(ErrorNumberOf([&] { back->OpenXml(file); }), adoerr::ProviderFailure) << reference;
  }
  // Other references are read back as the characters they name.
  Ref<Recordset> back = MakeRef<Recordset>();
  // &#1; and &#x41; become character 1 and "A", and &#13; becomes a CR. An undefined entity such
  // as &unknown; is kept as literal text, not refused.
  back->OpenXml(oneValueFile("dt:type='string'", "a&#1;&#x41;&amp;&lt;&#13;&unknown;b"));
  back->MoveNext();
  // The literal is split after "\x01" because a hex escape would otherwise take the following "A"
  // in as another hex digit.
  EXPECT_EQ(back->Value(0).ToString(),
            "a\x01"
            "A&<\r&unknown;b");
}

// A declared size can be smaller than the values a recordset holds; the saved file still opens.
TEST(PersistedXmlTest, SavedFilesReopenWhenValuesExceedTheDeclaredSize) {
  Ref<Recordset> rs = MakeRef<Recordset>();
  rs->AppendField("tText", adVarWChar, 3);
  rs->Open(Variant(), Variant());
  // The six-character value exceeds the declared size of 3. Reopening the saved text must still
  // succeed and return all six characters.
  rs->AddNew(Variant("tText"), Variant("abcdef"));
  Ref<Recordset> back = MakeRef<Recordset>();
  back->OpenXml(rs->SaveXml());
  EXPECT_EQ(back->Value(0).ToString(), "abcdef");
}

// Found by fuzzing: the alias of a column whose name is no XML name was "c" and its
// number, the name another column may have; both then read back as one.
TEST(PersistedXmlTest, AliasesNeverTakeTheNameOfAnotherColumn) {
  Ref<Recordset> rs = MakeRef<Recordset>();
  rs->AppendField("Display Name", adVarWChar, 20);
  rs->AppendField("c1", adVarWChar, 20);
  rs->AppendField("c2", adVarWChar, 20);
  rs->Open(Variant(), Variant());
  rs->AddNew();
  rs->SetValue(0, Variant("shown"));
  rs->SetValue(1, Variant("first"));
  rs->SetValue(2, Variant("second"));
  rs->Update();
  Ref<Recordset> back = MakeRef<Recordset>();
  // Column 0 contains a space and so needs an alias in the file. Reading the values back by
  // position shows the alias did not land on c1 or c2.
  back->OpenXml(rs->SaveXml());
  ASSERT_EQ(back->FieldCount(), 3);
  EXPECT_EQ(back->Column(0).name, "Display Name");
  EXPECT_EQ(back->Value(0).ToString(), "shown");
  EXPECT_EQ(back->Value(1).ToString(), "first");
  EXPECT_EQ(back->Value(2).ToString(), "second");
}

}  // namespace
}  // namespace qd::ado
