#include "host/updater/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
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

// What the test server publishes; the tests change it between requests.
struct Published {
  std::mutex mutex;
  std::string manifest;
  int manifest_status = 200;
  std::string payload;
};

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target = dir.path() / "sormelin-register";
    write_file(target, old_program);
    chmod(target.c_str(), 0755);
    publish("1.1.7", new_program);
  }

  // Publishes a release whose payload is `bytes`, signed with `signer` (the trusted key unless
  // told otherwise).
  void publish(const std::string& version, const std::string& bytes, const SigningKey* signer = nullptr) {
    const std::string signature = (signer ? *signer : key).sign(bytes);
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
    o.ca_file = ca.ca_file();
    return o;
  }

  Result<std::optional<Offer>> check(Updater& updater) {
    std::promise<Result<std::optional<Offer>>> answer;
    updater.check([&](auto result) { answer.set_value(std::move(result)); });
    return answer.get_future().get();
  }

  std::string install(Updater& updater, std::uint64_t rid, std::vector<Progress>* progress = nullptr) {
    std::promise<std::string> answer;
    updater.download_and_install(
        rid, [progress](const Progress& p) { if (progress) progress->push_back(p); },
        [&](const std::string& error) { answer.set_value(error); });
    return answer.get_future().get();
  }

  std::uint64_t offered_rid(Updater& updater) {
    auto offer = check(updater);
    EXPECT_TRUE(offer.ok() && offer.value()) << offer.error();
    return offer.ok() && offer.value() ? offer.value()->rid : 0;
  }

  ino_t inode() const {
    struct stat s {};
    stat(target.c_str(), &s);
    return s.st_ino;
  }

  const std::string old_program = "#!/bin/sh\necho old\n";
  const std::string new_program = std::string(600000, 'n') + "new";
  SigningKey key;
  TempDir dir;
  std::filesystem::path target;
  TestCa ca;
  Published published;
  TestHttpServer server{TestHttpServer::Mode::https,
                        [this](const ReceivedRequest& request, Connection& connection) {
                          std::lock_guard lock(published.mutex);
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
  platform::ResourceIds ids;
};

TEST_F(UpdaterTest, OffersOnlyAReleaseNewerThanThisProgram) {
  Updater updater(options(), ids);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1.1.7", true}, {"1.2.0", true}, {"2.0.0", true}, {"1.1.10", true},
      {"1.1.6", false}, {"1.1.5", false}, {"1.0.9", false}, {"0.9.99", false}};
  for (const auto& [version, offered] : cases) {
    publish(version, new_program);
    const auto result = check(updater);
    ASSERT_TRUE(result.ok()) << version << ": " << result.error();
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
  EXPECT_GT(rid, taken_by_a_request);
  EXPECT_GT(ids.next(), rid);

  {
    std::lock_guard lock(published.mutex);
    published.manifest_status = 404;
  }
  auto result = check(updater);
  EXPECT_EQ(result.error(), "cannot read the update manifest: HTTP 404 for " + server.origin() + "/desktop/latest.json");
  {
    std::lock_guard lock(published.mutex);
    published.manifest_status = 200;
    published.manifest = "{\"version\": ";
  }
  EXPECT_EQ(check(updater).error(), "the update manifest is not a JSON object");

  // A server whose certificate the CA store does not vouch for is never read.
  Updater::Options untrusted = options();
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
  EXPECT_EQ(s.st_mode & 07777, 0755u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().downloaded, new_program.size());
  EXPECT_EQ(progress.back().total, new_program.size());
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].downloaded, progress[i - 1].downloaded);
}

TEST_F(UpdaterTest, AnythingUnverifiedLeavesTheProgramAsItWasAndNothingBeside) {
  const SigningKey other;
  Updater updater(options(), ids);
  const std::uint64_t rid = offered_rid(updater);

  {
    std::lock_guard lock(published.mutex);
    published.payload[1000] = 'X';
  }
  EXPECT_EQ(install(updater, rid), "the update's signature does not verify");
  EXPECT_EQ(read_file(target), old_program);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});

  {
    std::lock_guard lock(published.mutex);
    published.payload.resize(100);
  }
  EXPECT_EQ(install(updater, rid), "the update's signature does not verify");

  publish("1.1.8", new_program, &other);
  EXPECT_EQ(install(updater, offered_rid(updater)), "the update is signed with another key");
  EXPECT_EQ(server.requests().back().target, "/desktop/latest.json");  // nothing was downloaded for it

  {
    std::lock_guard lock(published.mutex);
    published.payload = "";
  }
  EXPECT_NE(install(updater, rid), "");
  EXPECT_EQ(read_file(target), old_program);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});

  // The same handle installs once its bytes are right again.
  publish("1.1.7", new_program);
  EXPECT_EQ(install(updater, rid), "");
  EXPECT_EQ(read_file(target), new_program);
}

TEST_F(UpdaterTest, OneInstallAtATimeAndOnlyHandlesItGave) {
  Updater updater(options(), ids);
  const std::uint64_t rid = offered_rid(updater);
  EXPECT_EQ(install(updater, rid + 1000), "unknown update " + std::to_string(rid + 1000));

  std::promise<std::string> first;
  std::promise<void> release_first;
  auto released = release_first.get_future().share();
  updater.download_and_install(
      rid, [released](const Progress&) { released.wait(); }, [&](const std::string& e) { first.set_value(e); });
  EXPECT_EQ(install(updater, rid), "an update is being installed already");
  release_first.set_value();
  EXPECT_EQ(first.get_future().get(), "");

  EXPECT_TRUE(updater.close(rid));
  EXPECT_FALSE(updater.close(rid));
  EXPECT_EQ(install(updater, rid), "unknown update " + std::to_string(rid));
}

// As root every directory is writable, so the refusal is shown by a child that gives up root.
TEST(StagedFile, RefusesADirectoryThisUserCannotWrite) {
  TempDir dir;
  const auto target = dir.path() / "sormelin-register";
  write_file(target, "installed by the package manager");
  chmod(dir.path().c_str(), 0755);
  if (geteuid() != 0) chmod(dir.path().c_str(), 0555);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const auto staged = StagedFile::create(target);
    const std::string said = staged.ok() ? "" : staged.error();
    (void)!write(pipe_fds[1], said.data(), said.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(said, "cannot write the new version beside " + target.string() + ": Permission denied");
  EXPECT_EQ(read_file(target), "installed by the package manager");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"sormelin-register"});
}

}  // namespace
}  // namespace host::updater
