#pragma once
// Where the Outlook Express store of the current user lies: the folder that
// the registry names, and the paths of the store files in it.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/registry_file.h"

namespace tarabuk {

// "Store Root" under "\Software\Microsoft\Outlook Express"; when that is
// empty, "Store Root" under the key of the default identity
// ("\Identities\<Default User ID>\Software\Microsoft\Outlook Express\5.0").
// Keys are only read, never created. The text comes back as stored, possibly
// empty; %VARIABLE% references in it are not expanded (the names mean nothing
// here), so such a store is not found.
std::string ReadStoreRoot(const RegistryFile& registry);

// The store file `name` in the store folder: the root, a "\" when the root
// does not end with one, and the name, turned into this system's path. The
// file name matches without regard to letter case when the exact spelling is
// missing, since a store copied from Windows keeps its own ("Folders.dbx").
// An empty root gives "\" and the name, where normally nothing lies.
std::filesystem::path StoreFilePath(std::string_view storeRoot, std::string_view name);

}  // namespace tarabuk
