/*
 * Gathers domain names and controller hosts from krb5.conf, smb.conf and sssd.conf under
 * AccountRoot(), read in that order, into one DomainConfiguration. Domain names are deduplicated
 * case-insensitively, and each server entry is tagged with its domain. FindDomainController
 * resolves a requested DNS or NetBIOS name against that list. It then asks DNS for the domain's
 * LDAP SRV targets, through the resolver or a test override, appends the configured servers, and
 * returns the first host as "\\host". The override is guarded by one mutex.
 */
#include "platform/os/domain_config.h"

#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "base/text.h"
#include "base/text_compare.h"
#include "platform/os/accounts.h"
#include "platform/os/win32_errors.h"

namespace qd::os {

namespace {

std::mutex& LookupMutex() {
  static std::mutex mutex;
  return mutex;
}
std::function<std::vector<std::string>(const std::string&)>& SrvLookupOverride() {
  static std::function<std::vector<std::string>(const std::string&)> lookup;
  return lookup;
}

// One "key = value" line of a configuration file; section headers and comments give false.
bool KeyValue(std::string_view line, std::string& key, std::string& value) {
  // The split is at the first '=', so a value may itself contain '='; an empty key is rejected.
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = std::string(Trim(line.substr(0, eq)));
  value = std::string(Trim(line.substr(eq + 1)));
  return !key.empty();
}

// "a, b c" (commas or white space) as a list.
std::vector<std::string> Items(std::string_view text) {
  // For example, "a,, b\tc" gives a, b, c: runs of separators produce no empty items.
  std::vector<std::string> items;
  std::string current;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!current.empty()) items.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) items.push_back(std::move(current));
  return items;
}

// A server entry without its port ("dc1.example.org:88", "[::1]:88").
std::string HostOf(std::string entry) {
  // A bracketed entry yields the text inside the brackets. Otherwise a port is cut only when there
  // is exactly one ':', so "fe80::1" stays whole.
  if (!entry.empty() && entry[0] == '[') return entry.substr(1, entry.find(']') - 1);
  if (std::count(entry.begin(), entry.end(), ':') == 1) entry.resize(entry.find(':'));
  return entry;
}

void AddDomain(DomainConfiguration& config, const std::string& name) {
  if (name.empty()) return;
  // The first spelling of a domain is kept, and insertion order is preserved, so krb5's
  // default_realm comes first.
  for (const std::string& d : config.dnsDomains)
    if (EqualsAsciiNoCase(d, name)) return;
  config.dnsDomains.push_back(name);
}

void AddServers(DomainConfiguration& config, const std::string& domain, std::string_view list) {
  for (const std::string& item : Items(list))
    if (item != "_srv_" && item != "*") config.servers.push_back({domain, HostOf(item)});
}

// Lines with comments ('#', ';') and blank lines left out.
std::vector<std::string> ConfigLines(const char* relative) {
  std::vector<std::string> lines;
  // A missing file yields no lines, so its reader adds nothing.
  std::ifstream in(AccountRoot() / relative);
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = Trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    lines.emplace_back(text);
  }
  return lines;
}

// Only default_realm adds a domain. Inside [realms], a "NAME = {" line opens a realm until a line
// starting with '}', and each kdc inside it adds servers for that realm.
void ReadKrb5(DomainConfiguration& config) {
  std::string section, realm, key, value;
  for (const std::string& line : ConfigLines("etc/krb5.conf")) {
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    if (line[0] == '}') {
      realm.clear();
      continue;
    }
    if (!KeyValue(line, key, value)) continue;
    if (section == "libdefaults" && key == "default_realm") {
      AddDomain(config, value);
    } else if (section == "realms") {
      if (value == "{") realm = key;
      else if (!realm.empty() && key == "kdc") AddServers(config, realm, value);
    }
  }
}

void ReadSamba(DomainConfiguration& config) {
  std::string section, key, value;
  for (const std::string& line : ConfigLines("etc/samba/smb.conf")) {
    if (line[0] == '[') {
      // Section and key names are upper-cased, so [global] and "password server" match in any
      // case.
      section = AsciiUpper(line.substr(1, line.find(']') - 1));
      continue;
    }
    if (section != "GLOBAL" || !KeyValue(line, key, value)) continue;
    key = AsciiUpper(key);
    if (key == "WORKGROUP") config.workgroup = AsciiUpper(value);
    else if (key == "REALM") AddDomain(config, value);
    else if (key == "PASSWORD SERVER" && !config.dnsDomains.empty())
      AddServers(config, config.dnsDomains.back(), value);
  }
}

void ReadSssd(DomainConfiguration& config) {
  struct Section {
    std::string name, dnsName, servers;
  };
  std::vector<std::string> listed;
  std::vector<Section> sections;
  std::string section, key, value;
  for (const std::string& line : ConfigLines("etc/sssd/sssd.conf")) {
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      // The text after "domain/" names the section, e.g. [domain/corp] is matched against the
      // listed name corp.
      if (section.rfind("domain/", 0) == 0) sections.push_back({section.substr(7), {}, {}});
      continue;
    }
    if (!KeyValue(line, key, value)) continue;
    if (section == "sssd" && key == "domains") {
      listed = Items(value);
    } else if (!sections.empty() && section.rfind("domain/", 0) == 0) {
      Section& s = sections.back();
      // ad_domain or ipa_domain override krb5_realm, which is used only while no DNS name is set
      // yet.
      if (key == "ad_domain" || key == "ipa_domain" || (key == "krb5_realm" && s.dnsName.empty())) s.dnsName = value;
      if (key == "ad_server" || key == "ipa_server") s.servers += "," + value;
    }
  }
  // Only domains listed in [sssd] count, in listed order. A listed name with no section and no dot
  // is skipped; "corp.lan" with no section is added without servers.
  for (const std::string& name : listed) {
    auto it = std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return s.name == name; });
    std::string dnsName = it != sections.end() && !it->dnsName.empty() ? it->dnsName : name;
    if (dnsName.find('.') == std::string::npos && it == sections.end()) continue;
    AddDomain(config, dnsName);
    if (it != sections.end()) AddServers(config, dnsName, it->servers);
  }
}

std::vector<std::string> ResolverSrvTargets(const std::string& srvName) {
  struct __res_state state {};
  // Per-call resolver state, so no shared resolver globals are touched; an init or query failure
  // gives an empty list.
  if (::res_ninit(&state) != 0) return {};
  std::vector<unsigned char> answer(NS_PACKETSZ * 4);
  int length = ::res_nquery(&state, srvName.c_str(), ns_c_in, ns_t_srv, answer.data(), static_cast<int>(answer.size()));
  struct Target {
    unsigned priority, weight;
    std::string host;
  };
  std::vector<Target> targets;
  ns_msg message;
  if (length > 0 && ::ns_initparse(answer.data(), length, &message) == 0) {
    for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
      ns_rr record;
      if (::ns_parserr(&message, ns_s_an, i, &record) != 0 || ns_rr_type(record) != ns_t_srv) continue;
      // SRV data holds priority, weight and port (two bytes each) and then the target name at
      // offset 6. With fewer than 7 bytes no name can follow.
      if (ns_rr_rdlen(record) < 7) continue;
      const unsigned char* data = ns_rr_rdata(record);
      char host[NS_MAXDNAME] = {};
      if (::dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, host, sizeof host) < 0) continue;
      targets.push_back({ns_get16(data), ns_get16(data + 2), host});
    }
  }
  ::res_nclose(&state);
  // Lower priority comes first, then higher weight, with stable order for ties; the order is
  // deterministic rather than a weighted random pick.
  std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
  });
  std::vector<std::string> hosts;
  for (Target& t : targets)
    if (!t.host.empty() && t.host != ".") hosts.push_back(std::move(t.host));
  return hosts;
}

}  // namespace

DomainConfiguration ReadDomainConfiguration() {
  DomainConfiguration config;
  ReadKrb5(config);
  ReadSamba(config);
  ReadSssd(config);
  return config;
}

// Takes the upper-cased first label, e.g. "ad.corp.lan" gives "AD"; a name without a dot is
// upper-cased whole.
std::string NetBiosDomainName(const std::string& dnsName) { return AsciiUpper(dnsName.substr(0, dnsName.find('.'))); }

std::vector<std::string> ConfiguredDomainNames() {
  DomainConfiguration config = ReadDomainConfiguration();
  std::vector<std::string> names;
  // Both the workgroup and the NetBIOS forms are already upper case, so this exact-match check
  // deduplicates them case-insensitively.
  auto add = [&](const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  add(config.workgroup);
  for (const std::string& d : config.dnsDomains) add(NetBiosDomainName(d));
  return names;
}

std::vector<std::string> LookupSrvTargets(const std::string& srvName) {
  {
    std::lock_guard lock(LookupMutex());
    // The override is called while the lock is held; the real resolver query runs outside it.
    if (SrvLookupOverride()) return SrvLookupOverride()(srvName);
  }
  return ResolverSrvTargets(srvName);
}

void SetSrvLookupForTesting(std::function<std::vector<std::string>(const std::string&)> lookup) {
  std::lock_guard lock(LookupMutex());
  SrvLookupOverride() = std::move(lookup);
}

std::uint32_t FindDomainController(const std::string& domain, std::string& controller) {
  controller.clear();
  DomainConfiguration config = ReadDomainConfiguration();
  std::string dnsDomain;
  for (const std::string& d : config.dnsDomains)
    if (domain.empty() || EqualsAsciiNoCase(d, domain) || EqualsAsciiNoCase(NetBiosDomainName(d), domain)) {
      dnsDomain = d;
      break;
    }
  // An unconfigured name with a dot is queried as a DNS domain as given.
  if (dnsDomain.empty() && domain.find('.') != std::string::npos) dnsDomain = domain;
  if (dnsDomain.empty()) return config.Joined() ? NERR_DCNotFound : NERR_SetupNotJoined;

  // SRV targets come first, then the configured servers of that domain; duplicates are kept and
  // only the first host is used.
  std::vector<std::string> hosts = LookupSrvTargets("_ldap._tcp.dc._msdcs." + dnsDomain);
  for (const DomainServer& s : config.servers)
    if (EqualsAsciiNoCase(s.domain, dnsDomain)) hosts.push_back(s.host);
  if (hosts.empty()) return NERR_DCNotFound;
  std::string host = hosts.front();
  // A trailing root dot is removed, e.g. "dc1.ad.lan." becomes \\dc1.ad.lan.
  if (!host.empty() && host.back() == '.') host.pop_back();
  controller = "\\\\" + host;
  return ERROR_SUCCESS;
}

}  // namespace qd::os
