// Save and Open of the persisted XML form.
#include <gtest/gtest.h>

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

std::string fixture(const std::string& name) {
  const char* root = std::getenv("QD_SOURCE_DIR");
  std::string base = root ? root : ".";
  return base + "/tests/platform/ado/fixtures/" + name;
}

TEST(PersistedXmlTest, HandWrittenFileOpensWithTypesAliasesAndNulls) {
  Ref<Recordset> rs = MakeRef<Recordset>();
  rs->cursorLocation = 3;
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

  EXPECT_EQ(rs->Value("nDSType").Type(), VarType::Long);
  EXPECT_EQ(rs->Value("display name").ToString(), "Users");
  DateTimeParts p = SplitOleDate(rs->Value("dChecked").AsDate());
  EXPECT_EQ(p.year, 2025);
  EXPECT_EQ(p.minute, 30);
  EXPECT_TRUE(rs->Value("fEnabled").AsBool());
  EXPECT_EQ(rs->Value("cQuota").AsCurrency(), 125000);

  // The data-source lookup of the setup: filter on the type, read the location.
  rs->SetFilter(Variant("nDSType=8"));
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(rs->Value("tLocation").ToString(), "DBSRV01%5CPROD+A");
  EXPECT_EQ(rs->Value("Display Name").ToString(), "Licences & settings");
  EXPECT_TRUE(rs->Value("dChecked").IsNull());
  EXPECT_FALSE(rs->Value("fEnabled").AsBool());

  rs->SetFilter(Variant("nDSType=32"));
  EXPECT_TRUE(rs->Value("tLocation").IsNull());
  EXPECT_EQ(rs->Value("Display Name").ToString(), "Project 'Alpha'");
  EXPECT_EQ(rs->Value("cQuota").AsCurrency(), -1);
}

TEST(PersistedXmlTest, SaveThenOpenKeepsSchemaAndValues) {
  TempFolder folder;
  Ref<Recordset> rs = MakeRef<Recordset>();
  rs->AppendField("nID", adInteger);
  rs->AppendField("Last Name", adVarWChar, 40);
  rs->AppendField("nScore", adDouble);
  rs->AppendField("dWhen", adDBTimeStamp);
  rs->AppendField("fOn", adBoolean);
  rs->AppendField("tMemo", adLongVarWChar, 1073741823);
  rs->Open(Variant(), Variant());
  rs->AddNew(Variant::MakeArray({"nID", "Last Name", "nScore", "dWhen", "fOn", "tMemo"}),
             Variant::MakeArray({Variant(1), Variant("<A & \"B\">"), Variant(0.1 + 0.2),
                                 Variant::Date(MakeOleDate({2024, 2, 29, 13, 14, 15})), Variant(true),
                                 Variant("line1\r\nline2")}));
  rs->AddNew();
  rs->SetValue(0, Variant(2));
  rs->Update();
  const std::string path = folder.file("saved.xml");
  rs->Save(path);
  EXPECT_EQ(ErrorNumberOf([&] { rs->Save(folder.file("saved.xml")); }), 0);  // its own file again
  Ref<Recordset> other = MakeRef<Recordset>();
  other->AppendField("x", adInteger);
  other->Open(Variant(), Variant());
  EXPECT_EQ(ErrorNumberOf([&] { other->Save(path); }), adoerr::FileAlreadyExists);

  // The file is in the rowset layout with its namespaces.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(path.c_str()));
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "xml");
  EXPECT_STREQ(root.attribute("xmlns:rs").value(), "urn:schemas-microsoft-com:rowset");
  EXPECT_STREQ(root.attribute("xmlns:z").value(), "#RowsetSchema");
  EXPECT_STREQ(root.child("s:Schema").attribute("id").value(), "RowsetSchema");
  pugi::xml_node second = root.child("rs:data").child("z:row").next_sibling("z:row");
  EXPECT_TRUE(second.attribute("nID"));
  EXPECT_FALSE(second.attribute("nScore")) << "a Null is an absent attribute";

  Ref<Recordset> back = MakeRef<Recordset>();
  back->Open(Variant(path), Variant(), -1, -1, adCmdFile);
  ASSERT_EQ(back->FieldCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(back->Column(i).name, rs->Column(i).name);
    EXPECT_EQ(back->Column(i).type, rs->Column(i).type) << rs->Column(i).name;
  }
  EXPECT_EQ(back->Value("Last Name").ToString(), "<A & \"B\">");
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
  for (const char* text : {"<xml><notaschema/></xml>", "<xml", "plain text"}) {
    Ref<Recordset> rs = MakeRef<Recordset>();
    EXPECT_EQ(ErrorNumberOf([&] { rs->OpenXml(text); }), adoerr::ProviderFailure) << text;
    EXPECT_EQ(rs->State(), adStateClosed);
  }
  Ref<Recordset> rs = MakeRef<Recordset>();
  EXPECT_EQ(ErrorNumberOf([&] { rs->OpenFile("/nonexistent/file.xml"); }), adoerr::FileNotFound);
}

}  // namespace
}  // namespace qd::ado
