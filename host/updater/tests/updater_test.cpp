/*
 * Exercises the Updater end to end against a local HTTPS server whose manifest and payload each
 * test rewrites through Published, with releases signed by a SigningKey made at test time. The
 * fixture writes an old executable program into a temporary directory, publishes 1.1.7 while the
 * updater believes it runs 1.1.6, and wraps the callback-based check and download_and_install in
 * promises so each test reads their results in order. Forked helper processes drop write
 * permission or die mid-staging, to show how the updater and StagedFile treat unwritable folders
 * and files left by killed downloads.
 */
#include "host/updater/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <future>
#include <mutex>

#include <nlohmann/json.hpp>

#include "host/platform/plugins/tests/test_http_server.h"
#include "host/updater/staged_file.h"
#include "host/updater/tests/signing.h"

namespace host::updater {
namespace {

using namespace testing;
using nlohmann::json;
using host::testing::Connection;
using host::testing::ReceivedRequest;
using host::testing::TestCa;
using host::testing::TestHttpServer;

// Runs work in a child process as a user who cannot write dir (root gives up root there, as
// root writes every directory) and gives back the text it returned.
std::string as_user_who_cannot_write(const std::filesystem::path& dir, const std::function<std::string()>& work) {
  // Root writes any directory whatever its mode, so as root the directory keeps 0755 and the child
  // drops to another user below, for whom the others' bits give no write; any other user, as
  // owner, loses write through 0555.
  chmod(dir.c_str(), geteuid() == 0 ? 0755 : 0555);
  int pipe_fds[2];
  // Failures here come back as the answer text, so the caller's expectation fails showing the
  // reason.
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    // setgid comes before setuid because once the user id is dropped the group can no longer be
    // changed; either failing exits with 2, which the parent reports as "the child failed".
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const std::string said = work();
    (void)!write(pipe_fds[1], said.data(), said.size());
    _exit(0);
  }
  // The parent closes its write end so the read loop below sees end of file once the child exits;
  // with it open the loop would block forever.
  close(pipe_fds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Write permission comes back so TempDir can remove the directory's contents.
  chmod(dir.c_str(), 0755);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  return said;
}

// A process that staged a download for target: it ends (killed) once its file is written, or
// stays alive holding it until stop() when `keep` is set.
class StagingProcess {
 public:
  // ready tells the parent the staged file is written; release_ holds the child until stop closes
  // its write end, which the child's read sees as end of file.
  StagingProcess(const std::filesystem::path& target, bool keep) {
    int ready[2];
    // On a pipe failure pid_ stays -1 and ok_ false, so ok() reports it and stop does nothing.
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release_[1]);
      auto staged = StagedFile::create(target);
      // Exiting with 2 before writing to ready closes that pipe, so the parent's read gets end of
      // file and ok_ becomes false.
      if (!staged.ok() || !staged.value().write(std::string(100000, 'x')).ok()) _exit(2);
      (void)!write(ready[1], "r", 1);
      if (!keep) raise(SIGKILL);  // as a power cut: no destructor removes the file
      char c;
      (void)!read(release_[0], &c, 1);
      // The kept process dies by SIGKILL as well, so its staged file also outlives it with no
      // destructor run.
      raise(SIGKILL);
    }
    close(ready[1]);
    close(release_[0]);
    char c;
    ok_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    // Without keep the child has already killed itself, so this only closes release_ and reaps it.
    if (!keep) stop();
  }
  ~StagingProcess() { stop(); }
  bool ok() const { return ok_; }
  void stop() {
    // pid_ is -1 after a first stop or a failed constructor, so the destructor's call to stop then
    // has no effect.
    if (pid_ <= 0) return;
    close(release_[1]);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool ok_ = false;
};

// What the test server publishes; the tests change it between requests.
struct Published {
  // The server answers on its own threads while tests write these fields, so every access on both
  // sides takes this mutex.
  std::mutex mutex;
  std::string manifest;
  // Tests set other codes to make the manifest request fail; payload requests always answer 200.
  int manifest_status = 200;
  std::string payload;
};

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with an executable old program as the target and 1.1.7 published, one
    // version above the 1.1.6 that options() claims, so a check offers it.
    target = dir.path() / "sormelin-register";
    write_file(target, old_program);
    chmod(target.c_str(), 0755);
    publish("1.1.7", new_program);
  }

  // Publishes a release whose payload is `bytes`, signed with `signer` (the trusted key unless
  // told otherwise) for the version `signed_for` (the published one unless told otherwise).
  void publish(const std::string& version, const std::string& bytes, const SigningKey* signer = nullptr,
               const std::string& signed_for = {}, bool legacy = false) {
    // The trusted comment names a version; install rejects a signature whose comment does not name
    // the manifest's version, which signed_for lets a test provoke.
    const std::string signature =
        (signer ? *signer : key).sign(bytes, "Sormelin POS " + (signed_for.empty() ? version : signed_for), legacy);
    std::lock_guard lock(published.mutex);
    published.payload = bytes;
    published.manifest = json{{"version", version},
                              {"notes", "notes of " + version},
                              {"platforms",
                               {{"linux-x86_64",
                                 {{"url", server.origin() + "/desktop/Sormelin-POS.AppImage"},
                                  {"signature", signature}}}}}}
                             .dump();
  }

  Updater::Options options() {
    Updater::Options o;
    o.endpoint = server.origin() + "/desktop/latest.json";
    o.pubkey = key.pubkey();
    o.current_version = "1.1.6";
    o.target = target;
    // The test CA's file; without it checks fail, as ACheckFailsWithTheReason shows.
    o.ca_file = ca.ca_file();
    return o;
  }

  Result<std::optional<Offer>> check(Updater& updater) {
    std::promise<Result<std::optional<Offer>>> answer;
    // The updater calls back on a thread of its own; blocking on the future turns the check into a
    // plain call.
    updater.check([&](auto result) { answer.set_value(std::move(result)); });
    return answer.get_future().get();
  }

  // Empty once installed, else the page's text of the failure.
  std::string install(Updater& updater, std::uint64_t rid, std::vector<Progress>* progress = nullptr) {
    std::promise<std::string> answer;
    // The progress vector is filled on the updater's thread but read only after the future
    // returns, which orders those writes before the read.
    updater.download_and_install(
        rid, [progress](const Progress& p) { if (progress) progress->push_back(p); },
        [&](Result<void, UpdateFailure> installed) {
          answer.set_value(installed.ok() ? "" : page_text(installed.error()));
        });
    return answer.get_future().get();
  }

  std::uint64_t offered_rid(Updater& updater) {
    auto offer = check(updater);
    EXPECT_TRUE(offer.ok() && offer.value()) << offer.error();
    // On failure the expectation above already marks the test failed, and 0 goes on to the
    // install.
    return offer.ok() && offer.value() ? offer.value()->rid : 0;
  }

  ino_t inode() const {
    struct stat s {};
    // A failed stat leaves s zeroed, so a missing target reads as inode 0.
    stat(target.c_str(), &s);
    return s.st_ino;
  }

  const std::string old_program = "#!/bin/sh\necho old\n";
  // 600003 bytes, larger than the updater's 256 KiB progress step, so the download spans several
  // steps.
  const std::string new_program = std::string(600000, 'n') + "new";
  SigningKey key;
  TempDir dir;
  std::filesystem::path target;
  TestCa ca;
  Published published;
  // Declared after published and ca, so the server is built after the state its handler reads and
  // the CA it serves with, and destroyed before them.
  TestHttpServer server{TestHttpServer::Mode::https,
                        [this](const ReceivedRequest& request, Connection& connection) {
                          std::lock_guard lock(published.mutex);
                          // Only these two paths exist; any other request, such as /desktop/gone
                          // in ANetworkOrDiskFailure, gets 404.
                          if (request.target == "/desktop/latest.json") {
                            connection.write(TestHttpServer::answer(published.manifest_status, "Status",
                                                                    published.manifest));
                          } else if (request.target == "/desktop/Sormelin-POS.AppImage") {
                            connection.write(TestHttpServer::answer(200, "OK", published.payload));
                          } else {
                            connection.write(TestHttpServer::answer(404, "Not Found", ""));
                          }
                        },
                        &ca};
  // The id numbering the updater shares with other resources; tests take ids from it to show
  // offers draw from the same sequence.
  platform::ResourceIds ids;
};

TEST_F(UpdaterTest, OffersOnlyAReleaseNewerThanThisProgram) {
  Updater updater(options(), ids);
  // 1.1.10 is offered although it sorts before 1.1.6 as text, which shows versions are compared
  // part by part as numbers; 1.1.6 itself, equal to the current version, is not offered.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1.1.7", true}, {"1.2.0", true}, {"2.0.0", true}, {"1.1.10", true},
      {"1.1.6", false}, {"1.1.5", false}, {"1.0.9", false}, {"0.9.99", false}};
  for (const auto& [version, offered] : cases) {
    publish(version, new_program);
    const auto result = check(updater);
    ASSERT_TRUE(result.ok()) << version << ": " << result.error();
    // Each offered case stores a new handle in the updater; none are closed here.
    EXPECT_EQ(result.value().has_value(), offered) << version;
    if (result.value()) {
      EXPECT_EQ(result.value()->version, version);
      EXPECT_EQ(result.value()->notes, "notes of " + version);
    }
  }
}

TEST_F(UpdaterTest, ACheckFailsWithTheReasonAndTakesIdsFromTheSharedNumbering) {
  const std::uint64_t taken_by_a_request = ids.next();
  Updater updater(options(), ids);
  const std::uint64_t rid = offered_rid(updater);
  // The rid comes after the id taken before it and before the next one, so the updater draws from
  // ids rather than a count of its own.
  EXPECT_GT(rid, taken_by_a_request);
  EXPECT_GT(ids.next(), rid);

  {
    std::lock_guard lock(published.mutex);
    published.manifest_status = 404;
  }
  auto result = check(updater);
  // Check failures other than managed carry no problem prefix, unlike install failures.
  EXPECT_EQ(result.error(), "cannot read the update manifest: HTTP 404 for " + server.origin() + "/desktop/latest.json");
  {
    std::lock_guard lock(published.mutex);
    published.manifest_status = 200;
    // A cut-off JSON text, to reach the parse failure rather than the HTTP one.
    published.manifest = "{\"version\": ";
  }
  EXPECT_EQ(check(updater).error(), "the update manifest is not a JSON object");

  // A server whose certificate the CA store does not vouch for is never read.
  Updater::Options untrusted = options();
  // An empty ca_file selects the system's CA store, which does not hold the test CA, so the
  // manifest is never read.
  untrusted.ca_file.clear();
  Updater elsewhere(untrusted, ids);
  result = check(elsewhere);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error().find("cannot read the update manifest: cannot download"), std::string::npos) << result.error();
}

TEST_F(UpdaterTest, InstallsTheSignedBytesAsANewExecutableFile) {
  Updater updater(options(), ids);
  const std::uint64_t rid = offered_rid(updater);
  const ino_t before = inode();
  std::vector<Progress> progress;

  EXPECT_EQ(install(updater, rid, &progress), "");
  EXPECT_EQ(read_file(target), new_program);
  EXPECT_NE(inode(), before);  // a rename, never a write into the running program's file
  struct stat s {};
  stat(target.c_str(), &s);
  // The mask keeps permission bits and drops the file type; 0755 is the mode the old file had.
  EXPECT_EQ(s.st_mode & 07777, 0755u);
  // No staged file is left beside the program after a success.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().downloaded, new_program.size());
  EXPECT_EQ(progress.back().total, new_program.size());
  // Strictly increasing counts mean no report repeats another, including the last.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].downloaded, progress[i - 1].downloaded);
}

TEST_F(UpdaterTest, AnythingUnverifiedLeavesTheProgramAsItWasAndNothingBeside) {
  const SigningKey other;
  Updater updater(options(), ids);
  const std::uint64_t rid = offered_rid(updater);

  {
    std::lock_guard lock(published.mutex);
    // One byte changed after signing: the download completes but the final verification fails,
    // leaving the old program and no staged file.
    published.payload[1000] = 'X';
  }
  EXPECT_EQ(install(updater, rid), "signature: the update's signature does not verify");
  EXPECT_EQ(read_file(target), old_program);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});

  {
    std::lock_guard lock(published.mutex);
    // A truncated payload fails the same way.
    published.payload.resize(100);
  }
  EXPECT_EQ(install(updater, rid), "signature: the update's signature does not verify");

  // A different key is rejected before anything is downloaded, which the next line checks through
  // the last request the server saw.
  publish("1.1.8", new_program, &other);
  EXPECT_EQ(install(updater, offered_rid(updater)), "signature: the update is signed with another key");
  EXPECT_EQ(server.requests().back().target, "/desktop/latest.json");  // nothing was downloaded for it

  // The signed release of 1.1.7 served as 1.1.8: its signature holds, its version does not.
  publish("1.1.8", new_program, nullptr, "1.1.7");
  EXPECT_EQ(install(updater, offered_rid(updater)),
            "signature: the update signature's trusted comment does not name version 1.1.8");
  EXPECT_EQ(server.requests().back().target, "/desktop/latest.json");
  EXPECT_EQ(read_file(target), old_program);

  {
    std::lock_guard lock(published.mutex);
    published.payload = "";
  }
  // An empty payload fails with some signature reason; only its problem prefix is checked.
  EXPECT_EQ(install(updater, rid).rfind("signature: ", 0), 0u);
  EXPECT_EQ(read_file(target), old_program);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});

  // The same handle installs once its bytes are right again.
  publish("1.1.7", new_program);
  // rid keeps the release offered first, with its signature, so only the payload had to come back;
  // the failed installs above left the handle usable.
  EXPECT_EQ(install(updater, rid), "");
  EXPECT_EQ(read_file(target), new_program);
}

TEST_F(UpdaterTest, OneInstallAtATimeAndOnlyHandlesItGave) {
  Updater updater(options(), ids);
  const std::uint64_t rid = offered_rid(updater);
  // Only rids the updater handed out install; refusals come back on the caller's thread before
  // download_and_install returns.
  EXPECT_EQ(install(updater, rid + 1000), "refused: unknown update " + std::to_string(rid + 1000));

  std::promise<bool> first;
  std::promise<void> release_first;
  auto released = release_first.get_future().share();
  updater.download_and_install(
      rid, [released](const Progress&) { released.wait(); },
      [&](Result<void, UpdateFailure> installed) { first.set_value(installed.ok()); });
  // installing was set under the lock before download_and_install returned, so this refusal does
  // not depend on how far the first install got.
  EXPECT_EQ(install(updater, rid), "refused: an update is being installed already");
  release_first.set_value();
  EXPECT_TRUE(first.get_future().get());

  // close drops the handle once; after that the rid is unknown to both close and install.
  EXPECT_TRUE(updater.close(rid));
  EXPECT_FALSE(updater.close(rid));
  EXPECT_EQ(install(updater, rid), "refused: unknown update " + std::to_string(rid));
}

TEST_F(UpdaterTest, ALegacySignatureInstallsFromTheDownloadedFile) {
  // With legacy set the signature covers the bytes themselves rather than their hash; the
  // installed file must still be exact and no staged file left.
  publish("1.1.7", new_program, nullptr, "", true);
  Updater updater(options(), ids);
  EXPECT_EQ(install(updater, offered_rid(updater)), "");
  EXPECT_EQ(read_file(target), new_program);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});
}

TEST_F(UpdaterTest, ANetworkOrDiskFailureNamesItsProblem) {
  Updater updater(options(), ids);
  const std::uint64_t rid = offered_rid(updater);
  {
    std::lock_guard lock(published.mutex);
    // A correctly signed 1.1.8 whose URL the server answers with 404, so the failure is the
    // download's, not the signature's.
    published.manifest = json{{"version", "1.1.8"},
                              {"platforms",
                               {{"linux-x86_64",
                                 {{"url", server.origin() + "/desktop/gone"},
                                  {"signature", key.sign(new_program, "Sormelin POS 1.1.8")}}}}}}
                             .dump();
  }
  // offered_rid checks again to get a handle for this manifest; the older rid still points at the
  // working payload URL.
  EXPECT_EQ(install(updater, offered_rid(updater)),
            "network: cannot download the update: HTTP 404 for " + server.origin() + "/desktop/gone");

  // A directory where the program's file should be: the verified download cannot be put there.
  std::filesystem::remove(target);
  std::filesystem::create_directory(target);
  write_file(target / "inside", "x");
  // can_replace still passes since the folder is writable, so the failure comes at the rename over
  // the directory, whose error text ends the message.
  EXPECT_EQ(install(updater, rid), "disk: cannot put the new version in place of " + target.string() + ": Is a directory");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});
}

TEST_F(UpdaterTest, AProgramThisUserCannotReplaceIsOfferedNothing) {
  // The check runs in the forked child, where the directory is not writable, and its answer comes
  // back through the pipe.
  const std::string said = as_user_who_cannot_write(dir.path(), [this] {
    Updater updater(options(), ids);
    auto result = check(updater);
    return result.ok() ? std::string("offered") : result.error();
  });
  EXPECT_EQ(said, "managed: cannot write the folder of " + target.string() + ": Permission denied");
  // Requests from the child would still reach this server in the parent, so an empty list shows
  // the check failed before any network work.
  EXPECT_TRUE(server.requests().empty());  // not even the manifest was asked for
  EXPECT_EQ(read_file(target), old_program);
}

TEST_F(UpdaterTest, WhatAKilledDownloadLeftIsGoneAtTheNextStartWhileALiveOneStays) {
  // One process still downloading, one killed in the middle: both left a staged file.
  auto sorted_names = [this] {
    auto names = dir.names();
    std::sort(names.begin(), names.end());
    return names;
  };
  // Staged names begin with a dot, so after sorting the live process's file comes before
  // "sormelin-register".
  StagingProcess downloading(target, true);
  ASSERT_TRUE(downloading.ok());
  const auto staged_by_the_live_one = sorted_names();
  ASSERT_EQ(staged_by_the_live_one.size(), 2u);
  const std::string live = staged_by_the_live_one[0];
  StagingProcess killed(target, false);
  ASSERT_TRUE(killed.ok());
  // Names close to the staged ones, one for this program with another suffix and one for another
  // program; the expectation below shows they stay.
  write_file(dir.path() / ".sormelin-register.update-notes.txt", "not a download");
  write_file(dir.path() / ".other-program.update-ABCDEF", "another program's");
  ASSERT_EQ(dir.names().size(), 5u);

  {
    // Constructing an Updater runs remove_stale, which removes the killed process's file but not
    // the one a living process still holds.
    Updater started(options(), ids);
    std::vector<std::string> expected{".other-program.update-ABCDEF", live, ".sormelin-register.update-notes.txt",
                                      "sormelin-register"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted_names(), expected);
  }

  // Once that process is gone too, the next install removes its file before staging its own.
  Updater updater(options(), ids);
  const std::uint64_t rid = offered_rid(updater);
  // With its holder gone that staged file is stale; the install removes it, as the final listing
  // shows.
  downloading.stop();
  EXPECT_EQ(install(updater, rid), "");
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{".other-program.update-ABCDEF",
                                                      ".sormelin-register.update-notes.txt", "sormelin-register"}));
}

TEST(StagedFile, RefusesADirectoryThisUserCannotWrite) {
  TempDir dir;
  const auto target = dir.path() / "sormelin-register";
  write_file(target, "installed by the package manager");
  // StagedFile::create is tried directly in the child, without the updater's can_replace check
  // first.
  const std::string said = as_user_who_cannot_write(dir.path(), [&] {
    const auto staged = StagedFile::create(target);
    return staged.ok() ? std::string("staged") : staged.error();
  });
  // Nothing was created: the only name left is the original file.
  EXPECT_EQ(said, "cannot write the new version beside " + target.string() + ": Permission denied");
  EXPECT_EQ(read_file(target), "installed by the package manager");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});
}

}  // namespace
}  // namespace host::updater
