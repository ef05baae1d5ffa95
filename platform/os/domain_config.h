#pragma once
// The domains this machine belongs to and their controllers.
//
// The configuration is read below the account root (accounts.h):
// etc/krb5.conf (default_realm; the kdc entries of [realms]),
// etc/sssd/sssd.conf (the domains of [sssd]; ad_domain, ipa_domain, krb5_realm,
// ad_server, ipa_server of each [domain/...]) and etc/samba/smb.conf
// (workgroup, realm and password server of [global]). Controllers are found
// through the DNS SRV records _ldap._tcp.dc._msdcs.<domain> first, then the
// configured servers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qd::os {

struct DomainServer {
  std::string domain;  // DNS name of the domain
  std::string host;
};

struct DomainConfiguration {
  std::string workgroup;                // NetBIOS name of the workgroup or domain (smb.conf)
  std::vector<std::string> dnsDomains;  // in the order krb5.conf, smb.conf, sssd.conf name them
  std::vector<DomainServer> servers;    // configured controllers, in file order
  bool Joined() const { return !dnsDomains.empty() || !workgroup.empty(); }
};

DomainConfiguration ReadDomainConfiguration();

// The NetBIOS form of a DNS domain name: its first label, upper case.
std::string NetBiosDomainName(const std::string& dnsName);

// The names of the configured domains and the workgroup in NetBIOS form, each once.
std::vector<std::string> ConfiguredDomainNames();

// Target host names of the SRV records of a name, by priority and then weight
// (highest first); empty when there are none or the lookup fails.
std::vector<std::string> LookupSrvTargets(const std::string& srvName);

// Test support: replaces the DNS lookup (an empty function restores it).
void SetSrvLookupForTesting(std::function<std::vector<std::string>(const std::string&)> lookup);

// A controller of a domain (DNS or NetBIOS name; empty: the machine's first
// domain) as "\\host". 0, NERR_SetupNotJoined (nothing configured and the
// name is not a DNS name) or NERR_DCNotFound.
std::uint32_t FindDomainController(const std::string& domain, std::string& controller);

}  // namespace qd::os
