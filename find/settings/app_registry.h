// AppRegistry: the find tool's own registry key, HKEY_LOCAL_MACHINE
// "software\Halvern\Quorix Find", through which its options and search history
// are read and written. Values are grouped in sections, each a sub-key of that
// key; an empty section name means the key itself.
//
// No key stays open between operations: each opens what it needs (creating the
// key and the section on first use) and closes it before it returns. Reads give
// the caller's default whenever anything fails; writes and deletions report
// failure as false. Used only from the user-interface thread.
//
// Example:
//   AppRegistry& registry = TheAppRegistry();
//   DWORD type = registry.ReadDword(u"Options", u"SearchType", 1);
//   registry.WriteString(u"Strings", u"String0", u"ada");
#pragma once

#include "platform/registry_key.h"
#include "platform/types.h"
#include "platform/wide_string.h"

class AppRegistry {
 public:
  AppRegistry(WideStringView company, WideStringView product) : company_(company), product_(product) {}

  // The product key, opened (and made, with the company key and "software",
  // when missing); empty when any step fails.
  RegistryKey OpenProductKey() const;
  // A section of the product key, made when missing; the product key itself for
  // an empty name; empty on failure.
  RegistryKey OpenSection(WideStringView section) const;
  // Deletes the section with everything under it; true when that succeeded.
  bool DeleteSection(WideStringView section) const;

  DWORD ReadDword(WideStringView section, WideStringView name, DWORD defaultValue) const;
  // The stored text up to its terminating zero, or the default.
  WideString ReadString(WideStringView section, WideStringView name, WideStringView defaultValue) const;
  bool WriteDword(WideStringView section, WideStringView name, DWORD value) const;
  // Stores the text; an empty text deletes the value, and an empty value name
  // deletes the whole section.
  bool WriteString(WideStringView section, WideStringView name, WideStringView text) const;

  const WideString& Company() const { return company_; }
  const WideString& Product() const { return product_; }

 private:
  WideString company_;
  WideString product_;
};

// The process's one AppRegistry, for "Halvern" / "Quorix Find", made on first use.
AppRegistry& TheAppRegistry();
