#pragma once
// A folder read once before it is copied file by file over another: every file with the
// Windows paths CopyFolderByFile names it by and the host paths those resolve to. Turning a
// Windows path into a host path looks up each component without regard to case, which
// reads the folders on the way; copying thousands of files would read the same folders
// thousands of times. The plan reads each source and destination folder once and keeps
// the destination's names current as the caller renames and creates files in it.
//
// Only what the listings tell for certain is resolved: a destination name that other
// entries share without regard to case, a name Windows refuses, or a path text the copy
// builds another way leaves a file or folder unresolved, and the routines that take a plan
// handle it with the general path conversion, as if there were no plan.

#include <string>
#include <unordered_map>
#include <vector>

namespace qd {

// The entries of a folder by case-folded name.
class FolderNames {
 public:
  // Reads the folder; false (and no names) when it cannot be read.
  bool Read(const std::string& hostFolder);
  // The one entry named `name` without regard to case, or nullptr when there is none;
  // `ambiguous` tells that several entries match.
  const std::string* Find(const std::string& name, bool& ambiguous) const;
  // Every entry named `name` without regard to case.
  std::vector<std::string> FindAll(const std::string& name) const;
  bool Contains(const std::string& name) const;
  void Add(const std::string& name);
  void Remove(const std::string& name);

 private:
  std::unordered_map<std::string, std::vector<std::string>> byFoldedName_;
};

struct CopyPlanFile {
  std::string name;         // as the source folder lists it
  bool resolvable = false;  // the paths' texts allow resolving from the listings
  std::string source;       // Windows path: the folder's text + "\" + name
  std::string destination;  // Windows path the copy writes
  std::string sourceHost;
  std::string destinationHost;  // empty: unresolved
  double modified = 0;          // OLE date (local time) of the source's last write
  bool skipped = false;         // left out of the copy by the caller (its destination stays untouched)

  bool Resolved() const { return !destinationHost.empty(); }
};

struct CopyPlanFolder {
  std::string name;    // as its parent lists it
  std::string source;  // Windows paths, as CopyFolderByFile names them
  std::string destination;
  std::string sourceHost;
  std::string destinationHost;  // empty: the whole folder is unresolved
  bool destinationExisted = false;
  FolderNames destinationNames;         // the destination's entries (when it exists)
  std::vector<CopyPlanFile> files;      // in listing order
  std::vector<CopyPlanFolder> folders;  // in listing order

  bool Resolved() const { return !destinationHost.empty(); }
  // The host path `name` has in the destination now: the one entry of that name without
  // regard to case, or the name as given when there is none; empty when several match.
  std::string DestinationHostOf(const std::string& name) const;
  // Resolves the files' destinations again from the destination's names, after the caller
  // changed the folder and told destinationNames. A subfolder whose destination would
  // change becomes unresolved.
  void RefreshDestinations();
};

}  // namespace qd
