/*
 * Builds the session's application object from the project file's JSON "Application" text and
 * exposes it to scripts. FromProject first rejects any member outside the five known names. It
 * then fills User, MacroFolder and ServerLocation from texts, Properties from scalar values and
 * Features from whole numbers, and every format fault goes through Fail. Scripts reach the result
 * through CQdApplicationAdapter, whose getters forward by name to whatever object it wraps.
 */
#include "host/components/application.h"

#include <nlohmann/json.hpp>

#include "platform/automation/error.h"

namespace qd {

namespace {

using json = nlohmann::json;

// The entry is the path of the member at fault, such as Properties.Colour or Features[2], so the
// message points at it.
[[noreturn]] void Fail(const std::string& entry, const std::string& what) {
  RaiseError(err::InvalidProcedureCall, "CQdApplication", "Application entry " + entry + ": " + what);
}

Variant ScalarValue(const json& value, const std::string& entry) {
  if (value.is_null()) return Variant::Null();
  if (value.is_boolean()) return Variant(value.get<bool>());
  if (value.is_number_integer()) {
    auto n = value.get<int64_t>();
    // Whole numbers that fit in 32 bits become Long; larger ones, such as 3000000000, become
    // Double instead of wrapping.
    if (n >= INT32_MIN && n <= INT32_MAX) return Variant(static_cast<int32_t>(n));
    return Variant(static_cast<double>(n));
  }
  if (value.is_number()) return Variant(value.get<double>());
  if (value.is_string()) return Variant(value.get<std::string>());
  // Arrays and objects end up here; Fail never returns, so no value needs to follow.
  Fail(entry, "expected a text, a number, true, false or null");
}

std::string TextMember(const json& app, const char* member) {
  auto it = app.find(member);
  // An absent member and an explicit null both leave the field as empty text.
  if (it == app.end() || it->is_null()) return {};
  if (!it->is_string()) Fail(member, "expected a text");
  return it->get<std::string>();
}

}  // namespace

CQdApplication::CQdApplication()
    : Properties(MakeRef<scripting::Dictionary>()), Features(MakeRef<scripting::Dictionary>()) {}

Ref<CQdDataStoreCollection> CQdApplication::DataStores() const {
  // Without a project this returns a new, empty collection, so callers never receive null.
  return CurrentProject ? CurrentProject->DataStores() : MakeRef<CQdDataStoreCollection>();
}

Ref<CQdApplication> CQdApplication::FromProject(Ref<CQdProject> project) {
  auto app = MakeRef<CQdApplication>();
  app->CurrentProject = project;
  const std::string& text = project ? project->ApplicationJson() : std::string();
  if (text.empty()) return app;
  // Parsing without exceptions turns malformed text into a discarded value, which raises the same
  // InvalidProcedureCall as a root that is not an object.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) Fail("", "expected an object");
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& k = it.key();
    // All keys are checked before any is read, so a project with one unknown member yields no
    // partly filled application.
    if (k != "User" && k != "Properties" && k != "Features" && k != "MacroFolder" && k != "ServerLocation")
      Fail(k, "unknown member");
  }
  app->User = TextMember(root, "User");
  app->MacroFolder = TextMember(root, "MacroFolder");
  app->ServerLocation = TextMember(root, "ServerLocation");
  if (auto it = root.find("Properties"); it != root.end() && !it->is_null()) {
    if (!it->is_object()) Fail("Properties", "expected an object of session values by key");
    for (auto p = it->begin(); p != it->end(); ++p)
      app->Properties->Add(Variant(p.key()), ScalarValue(p.value(), "Properties." + p.key()));
  }
  if (auto it = root.find("Features"); it != root.end() && !it->is_null()) {
    if (!it->is_array()) Fail("Features", "expected an array of feature numbers");
    for (size_t i = 0; i < it->size(); ++i) {
      const json& f = (*it)[i];
      if (!f.is_number_integer()) Fail("Features[" + std::to_string(i) + "]", "expected a whole number");
      // The number becomes a 32-bit key; a repeated number, as in [3, 3], is added once, with the
      // value true.
      Variant key(static_cast<int32_t>(f.get<int64_t>()));
      if (!app->Features->Exists(key)) app->Features->Add(key, Variant(true));
    }
  }
  return app;
}

const ClassInfo* CQdApplication::Class() const {
  static const ClassInfo info = ClassBuilder<CQdApplication>("CQdApplication")
                                    .Get("User", &CQdApplication::User)
                                    .Get("CurrentProject", &CQdApplication::CurrentProject)
                                    .Get("DataStores",
                                         [](CQdApplication& a, Args args) {
                                           Ref<CQdDataStoreCollection> stores = a.DataStores();
                                           // With an index, DataStores returns that one store;
                                           // with no arguments, it returns the whole collection.
                                           if (args.Has(0)) return Variant(stores->Item(args[0].ToLong()));
                                           return Variant(stores);
                                         },
                                         {0, 1})
                                    .Get("Properties", &CQdApplication::Properties)
                                    .Get("Features", &CQdApplication::Features)
                                    .Get("MacroFolder", &CQdApplication::MacroFolder)
                                    .Get("ServerLocation", &CQdApplication::ServerLocation)
                                    .Build();
  return &info;
}

Variant CQdApplicationAdapter::ForScripts(const Variant& oBrnApp) {
  // Nothing is rejected here too, so scripts get Nothing rather than an adapter around no object.
  if (!oBrnApp.IsObject() || oBrnApp.IsNothing()) return Variant::Nothing();
  return Variant(MakeRef<CQdApplicationAdapter>(oBrnApp.ToObject()));
}

const ClassInfo* CQdApplicationAdapter::Class() const {
  // Each member reads the application's member of the same name, so any host
  // application object with these members can stand behind the adapter.
  auto forward = [](const char* name) {
    // The name points to a string literal, which outlives the static table. The script's arguments
    // pass through unchanged, so DataStores(i) reaches the application's indexed DataStores.
    return [name](CQdApplicationAdapter& a, Args args) { return a.Application().Get(name, args.span()); };
  };
  static const ClassInfo info = ClassBuilder<CQdApplicationAdapter>("CQdApplicationAdapter")
                                    .Get("User", forward("User"), {0, 0})
                                    .Get("CurrentProject", forward("CurrentProject"), {0, 0})
                                    .Get("DataStores", forward("DataStores"), {0, 1})
                                    .Get("Properties", forward("Properties"), {0, 0})
                                    .Get("Features", forward("Features"), {0, 0})
                                    .Get("MacroFolder", forward("MacroFolder"), {0, 0})
                                    .Get("ServerLocation", forward("ServerLocation"), {0, 0})
                                    .Build();
  return &info;
}

}  // namespace qd
