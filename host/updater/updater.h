#pragma once
// The updater behind plugin:updater|check and plugin:updater|download_and_install. A check reads
// the manifest from the configured endpoint and keeps the release it offers under a resource id
// when it is newer than this program and this user can replace the program's file. An install
// downloads that release beside the program's file, checks its signature with the configured
// key and only then renames it over the file. Network and disk work runs on threads of the
// updater's own; callbacks run there too.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/common/result.h"
#include "host/platform/plugins/resource_ids.h"

namespace host::updater {

// What went wrong, as far as the page tells the cases apart to say what to do about each.
enum class Problem {
  network,    // the manifest or the download did not arrive whole
  signature,  // the download is not the release the update key signed for this version
  disk,       // the new version could not be written beside the program or put in its place
  managed,    // this user cannot replace the program's file: the package manager updates it
  refused,    // no such offer, or an install is under way
};

struct UpdateFailure {
  Problem problem;
  std::string text;
};

// The text the page receives for a failure: the problem's name, ": " and the reason
// ("disk: cannot write …").
std::string page_text(const UpdateFailure& failure);

struct Offer {
  std::uint64_t rid = 0;
  std::string version;
  std::string notes;
};

struct Progress {
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;  // when the server announced a length
};

class Updater {
 public:
  struct Options {
    std::string endpoint;         // the manifest's address
    std::string pubkey;           // base64 of the minisign public key file
    std::string current_version;  // this program's release version
    std::filesystem::path target; // the file an install replaces
    std::string ca_file;          // empty: the system's CA store
    std::chrono::milliseconds connect_timeout{15000};
    std::chrono::milliseconds manifest_time_limit{30000};
    std::chrono::seconds stall_limit{60};  // a download that receives nothing this long fails
    std::uint64_t manifest_limit = 1 << 20;
    std::uint64_t download_limit = std::uint64_t{1} << 30;
  };
  // A failure with a Problem is told to the page as page_text; the others as they are.
  using OnCheck = std::function<void(Result<std::optional<Offer>>)>;
  using OnProgress = std::function<void(const Progress&)>;
  // A success once the new version is in place, else why nothing changed.
  using OnInstalled = std::function<void(Result<void, UpdateFailure>)>;

  // Removes what interrupted downloads left beside the target.
  Updater(Options options, platform::ResourceIds& ids);
  // Stops the transfers under way and waits for the updater's threads.
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Answers none when the manifest's release is not newer than this program; fails, without
  // asking the server, when the program's file cannot be replaced (page_text of Problem::managed).
  void check(OnCheck done);
  // One install at a time; a second one while the first runs is refused.
  void download_and_install(std::uint64_t rid, OnProgress progress, OnInstalled done);
  // Drops a handle a check gave; false when this id is not one.
  bool close(std::uint64_t rid);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::updater
