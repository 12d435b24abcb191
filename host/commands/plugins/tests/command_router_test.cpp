/*
 * Tests CommandRouter, which takes an invoke from a window (its label and origin), checks the call
 * against the permission set, and answers through a Respond callback. Names starting with
 * "plugin:" go to PlatformCommands; other names go to the host InvokeTarget. Answers from the
 * platform side are posted to the main thread, so each call() pumps the QueuedMainThread until the
 * callback has fired. The HTTP cases run a fetch as three steps: fetch gives a rid, fetch_send
 * gives the head, and fetch_read_body gives base64 chunks. The updater test shares one ResourceIds
 * between HttpClient and Updater, so their handles never collide.
 */
#include "host/commands/plugins/command_router.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "host/commands/plugins/base64.h"
#include "host/commands/plugins/channel.h"
#include "host/platform/plugins/tests/test_http_server.h"
#include "host/updater/tests/signing.h"

namespace host::commands {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The main thread of a test: tasks wait in a queue until the test runs them.
class QueuedMainThread final : public platform::MainThread {
 public:
  // The task is queued under the lock and any waiting run_until is woken.
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ready_.notify_all();
  }
  // Runs posted tasks until done() holds or the time is up.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    // The deadline is fixed once, so the limit bounds the whole run rather than each wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock lock(mutex_);
      // The predicate guards against spurious wakeups. The call returns false only when the
      // deadline passes with the queue still empty.
      if (!ready_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return false;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The lock is released before running the task because a task may call post, which locks the
      // same non-recursive mutex.
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

// Records every URL it is asked to open and always reports success, so tests can check exactly
// which URLs got past the router.
struct RecordingOpener final : platform::UrlOpener {
  std::vector<std::string> opened;
  Status open(const std::string& url) override {
    opened.push_back(url);
    return success();
  }
};

struct OneWindow {
  // Only the label "main" has a window state; any other label gets nullopt.
  std::optional<platform::WindowState> operator()(const std::string& label) const {
    if (label != "main") return std::nullopt;
    platform::WindowState s;
    s.title = "زیمبرل سورملین";
    s.maximized = true;
    s.width = 1366;
    s.height = 768;
    return s;
  }
};

// Records who called what and answers at once with "host:" plus the command name. The tests use
// this to prove whether a name reached the host side.
struct HostCommands final : InvokeTarget {
  std::vector<std::pair<Caller, std::string>> calls;
  void invoke(const Caller& caller, const std::string& name, const json&, Respond respond) override {
    calls.emplace_back(caller, name);
    respond(Outcome("host:" + name));
  }
};

class CommandRouterTest : public ::testing::Test {
 protected:
  // The permission set is built for the vendor host that the opener and fetch scope cases below
  // test against.
  const config::PermissionSet permissions = config::permission_set_for("zimbrel.example");
  QueuedMainThread main_thread;
  platform::HttpClient http;
  RecordingOpener opener;
  OneWindow windows;
  HostCommands host_commands;
  // Counted by the restart callback passed to PlatformServices just below.
  int restarts = 0;
  // The second field of the app info is the version reported by plugin:app|version ("1.1.6" in the
  // cases below).
  PlatformCommands platform{PlatformServices{main_thread, http, opener, windows,
                                             {"Sormelin POS", "1.1.6", "example.zimbrel.sormelin"},
                                             [this] { ++restarts; return success(); }}};
  CommandRouter router{permissions, "app://localhost", platform, host_commands};

  const Caller main_window{"main", "app://localhost"};

  // If the answer never comes within run_until's limit, the test fails and a "no answer" failure
  // is returned. Later expectations then fail instead of reading an empty optional.
  Outcome call(const Caller& caller, const std::string& name, const json& args = json::object()) {
    std::optional<Outcome> answer;
    router.invoke(caller, name, args, [&](Outcome o) { answer = std::move(o); });
    EXPECT_TRUE(main_thread.run_until([&] { return answer.has_value(); })) << name;
    return answer.value_or(Outcome(fail("no answer")));
  }
};

TEST_F(CommandRouterTest, AnswersPermittedCommandsAndRefusesTheRestWithTheAclText) {
  struct Case {
    Caller caller;
    std::string name;
    std::optional<json> value;  // none: refused by the ACL
  };
  const Caller print{"print-1", "app://localhost"};
  const Caller foreign{"main", "https://evil.example"};
  // The main window may read its title, maximized state, inner size and the app version. The
  // window-changing, exit, open_path and reveal commands are refused, and so is an unknown plugin.
  // A print window or a foreign origin is refused even for the version.
  const Case cases[] = {
      {main_window, "plugin:window|title", json("زیمبرل سورملین")},
      {main_window, "plugin:window|is_maximized", json(true)},
      {main_window, "plugin:window|inner_size", json{{"width", 1366}, {"height", 768}}},
      {main_window, "plugin:app|version", json("1.1.6")},
      {main_window, "plugin:window|set_title", std::nullopt},
      {main_window, "plugin:window|minimize", std::nullopt},
      {main_window, "plugin:window|close", std::nullopt},
      {main_window, "plugin:process|exit", std::nullopt},
      {main_window, "plugin:opener|open_path", std::nullopt},
      {main_window, "plugin:opener|reveal_item_in_dir", std::nullopt},
      {main_window, "plugin:nothing|here", std::nullopt},
      {print, "plugin:app|version", std::nullopt},
      {foreign, "plugin:app|version", std::nullopt},
      {foreign, "plugin:http|fetch", std::nullopt},
  };
  for (const auto& c : cases) {
    const Outcome o = call(c.caller, c.name);
    if (c.value) {
      EXPECT_TRUE(o.ok()) << c.name << ": " << o.error();
      EXPECT_EQ(json(o.value()), *c.value) << c.name;
    } else {
      EXPECT_FALSE(o.ok()) << c.name;
      // An unknown plugin command gets the same ACL text as a known but forbidden one.
      EXPECT_EQ(o.error(), "Command " + c.name + " not allowed by ACL");
    }
  }
  // No "plugin:" name, not even an unknown one, fell through to the host commands.
  EXPECT_TRUE(host_commands.calls.empty());
}

TEST_F(CommandRouterTest, HandsHostCommandsToTheDispatcherFromAnyWindow) {
  const Caller print{"print-4", "app://localhost"};
  // Host commands pass from a print window as well as from main, and the router keeps the caller's
  // label when handing on.
  EXPECT_EQ(json(call(print, "print_ready", {{"height", 480}}).value()), "host:print_ready");
  EXPECT_EQ(json(call(main_window, "list_printers").value()), "host:list_printers");
  ASSERT_EQ(host_commands.calls.size(), 2u);
  EXPECT_EQ(host_commands.calls[0].first.window_label, "print-4");
}

TEST_F(CommandRouterTest, RestartsOnlyThroughTheGrantedCommand) {
  // The restart goes through the restart callback of PlatformServices exactly once.
  const Outcome o = call(main_window, "plugin:process|restart");
  EXPECT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(restarts, 1);
}

TEST_F(CommandRouterTest, OpensOnlyHttpsAddressesOnTheVendorServer) {
  // Only an https URL on the vendor host without an explicit port reaches the opener. The refused
  // list includes plain http, an explicit :443, a host that merely starts with the vendor name,
  // another host, and mailto and tel schemes.
  EXPECT_TRUE(call(main_window, "plugin:opener|open_url", {{"url", "https://zimbrel.example/desktop/"}}).ok());
  for (const std::string url :
       {"http://zimbrel.example/desktop/", "https://zimbrel.example:443/", "https://zimbrel.example.evil.example/",
        "https://shop.example/", "mailto:info@zimbrel.example", "tel:+982100000000"}) {
    const Outcome o = call(main_window, "plugin:opener|open_url", {{"url", url}});
    EXPECT_EQ(o.error(), "Not allowed to open url " + url);
  }
  // Asking to open with a named program refuses the call, even for a URL that would otherwise
  // pass.
  const Outcome named = call(main_window, "plugin:opener|open_url",
                             {{"url", "https://zimbrel.example/"}, {"with", "/bin/sh"}});
  EXPECT_EQ(named.error(), "Not allowed to open url https://zimbrel.example/");
  // Of all the calls in this test, only the first URL reached the opener.
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://zimbrel.example/desktop/"});
}

TEST_F(CommandRouterTest, CarriesAFetchThroughTheHttpFacility) {
  testing::TestHttpServer server(testing::TestHttpServer::Mode::http,
                                 [](const testing::ReceivedRequest& r, testing::Connection& c) {
                                   // The header value carries byte 0xE9, which is not valid UTF-8
                                   // on its own.
                                   c.write(testing::TestHttpServer::answer(
                                       200, "OK", "echo:" + r.body, {"X-Name: caf\xe9"}));
                                 });
  const std::string url = server.origin() + "/api/v1/zimbrel/device/ping";
  const Outcome rid = call(main_window, "plugin:http|fetch",
                           {{"clientConfig",
                             {{"method", "POST"},
                              {"url", url},
                              {"headers", json::array({json::array({"X-Device-Token", "t"})})},
                              {"data", base64_encode("{\"a\":1}")}}}});
  ASSERT_TRUE(rid.ok()) << rid.error();
  const Outcome head = call(main_window, "plugin:http|fetch_send", {{"rid", rid.value()}});
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ(head.value()["status"], 200);
  EXPECT_EQ(head.value()["url"], url);
  // Byte 0xE9 taken as a code point is U+00E9, whose UTF-8 form is C3 A9. Finding those bytes
  // shows the header value was turned into characters rather than passed through as raw bytes.
  EXPECT_EQ(json(head.value()["headers"]).dump().find("caf\xc3\xa9") != std::string::npos, true)
      << "header bytes reach the page as characters";
  std::string body;
  // Reads until a piece reports end. The value() on the decode result throws if a piece's data is
  // not valid base64, which fails the test.
  for (bool end = false; !end;) {
    const Outcome piece = call(main_window, "plugin:http|fetch_read_body", {{"rid", rid.value()}});
    ASSERT_TRUE(piece.ok()) << piece.error();
    body += base64_decode(piece.value()["data"].get<std::string>()).value();
    end = piece.value()["end"].get<bool>();
  }
  EXPECT_EQ(body, "echo:{\"a\":1}");
  // The test server's record stores header names in lower case.
  EXPECT_EQ(server.requests().at(0).headers.at("x-device-token"), "t");
}

TEST_F(CommandRouterTest, RefusesFetchesOutsideTheScopeAndBadArguments) {
  // A scheme outside the scope is refused with the URL in the text, and a missing clientConfig is
  // refused with the reader's missing-key text.
  EXPECT_EQ(call(main_window, "plugin:http|fetch", {{"clientConfig", {{"url", "ftp://shop.example/x"}}}}).error(),
            "url not allowed on the configured scope: ftp://shop.example/x");
  EXPECT_EQ(call(main_window, "plugin:http|fetch").error(),
            "invalid args `clientConfig` for command `plugin:http|fetch`: command plugin:http|fetch "
            "missing required key clientConfig");
  // An id that was never handed out is refused.
  EXPECT_FALSE(call(main_window, "plugin:http|fetch_send", {{"rid", 999}}).ok());
  // None of the refused fetches left a request held by the client.
  EXPECT_EQ(http.held(), 0u);
}

// The update commands on a real updater: its handles and the HTTP requests share one numbering,
// so closing an id releases exactly the object it names, and progress reaches the calling
// window's channel.
TEST(UpdaterCommands, CheckInstallProgressAndCloseReachTheRightObjects) {
  using updater::testing::SigningKey;
  using updater::testing::TempDir;
  const SigningKey key;
  const TempDir dir;
  const auto target = dir.path() / "sormelin-register";
  updater::testing::write_file(target, "old");
  // The payload is 700000 bytes, so the final progress event can be checked against exact byte
  // counts.
  const std::string payload(700000, 'p');
  const std::string signature = key.sign(payload, "Sormelin POS 1.1.7");
  testing::TestCa ca;
  std::string manifest;
  testing::TestHttpServer server(
      testing::TestHttpServer::Mode::https,
      [&](const testing::ReceivedRequest& r, testing::Connection& c) {
        // The handler serves the manifest for /latest.json and the payload for any other target,
        // including the /x fetch below.
        c.write(testing::TestHttpServer::answer(200, "OK", r.target == "/latest.json" ? manifest : payload));
      },
      &ca);
  // The manifest is built after the server starts because it needs the server's origin. The
  // handler captures manifest by reference, so it serves this later value.
  manifest = json{{"version", "1.1.7"},
                  {"notes", "تازه"},
                  {"platforms", {{"linux-x86_64", {{"url", server.origin() + "/payload"}, {"signature", signature}}}}}}
                 .dump();

  const config::PermissionSet permissions = config::permission_set_for("zimbrel.example");
  QueuedMainThread main_thread;
  platform::ResourceIds ids;
  platform::HttpClient::Options http_options;
  // HttpClient and Updater (below) draw their ids from the same ResourceIds, which is what lets
  // one close command name either kind.
  http_options.ids = &ids;
  platform::HttpClient http(http_options);
  updater::Updater::Options options;
  options.endpoint = server.origin() + "/latest.json";
  options.pubkey = key.pubkey();
  options.current_version = "1.1.6";
  options.target = target;
  options.ca_file = ca.ca_file();
  updater::Updater updater(options, ids);
  RecordingOpener opener;
  HostCommands host_commands;
  std::vector<std::pair<std::string, std::string>> scripts;
  // There is no restart callback here. The last member records each (window, script) pair that the
  // updater's progress sends to a channel.
  PlatformServices services{main_thread, http, opener, OneWindow{}, {"Sormelin POS", "1.1.6", "example.zimbrel.sormelin"},
                            nullptr, &updater,
                            [&](const std::string& window, const std::string& script) { scripts.emplace_back(window, script); }};
  PlatformCommands platform(services);
  CommandRouter router{permissions, "app://localhost", platform, host_commands};
  const Caller main_window{"main", "app://localhost"};
  auto call = [&](const std::string& name, const json& args) {
    std::optional<Outcome> answer;
    router.invoke(main_window, name, args, [&](Outcome o) { answer = std::move(o); });
    EXPECT_TRUE(main_thread.run_until([&] { return answer.has_value(); })) << name;
    return answer.value_or(Outcome(fail("no answer")));
  };

  // The fetch takes an id before the checks do, so the checks' ids must differ from it.
  const Outcome request = call("plugin:http|fetch", {{"clientConfig", {{"url", server.origin() + "/x"}}}});
  const Outcome first = call("plugin:updater|check", json::object());
  const Outcome second = call("plugin:updater|check", json::object());
  ASSERT_TRUE(first.ok()) << first.error();
  // A check answer holds exactly rid, version and notes, taken from the manifest.
  EXPECT_EQ(json(first.value()), (json{{"rid", first.value()["rid"]}, {"version", "1.1.7"}, {"notes", "تازه"}}));
  EXPECT_NE(first.value()["rid"], request.value());
  EXPECT_NE(first.value()["rid"], second.value()["rid"]);

  // Closing the first handle leaves the request and the other handle alone.
  EXPECT_TRUE(call("plugin:resources|close", {{"rid", first.value()["rid"]}}).ok());
  EXPECT_EQ(http.held(), 1u);
  // Once closed, the handle is unknown to the updater; the error shows the rid as JSON.
  EXPECT_EQ(call("plugin:updater|download_and_install", {{"onEvent", {{"channel", 9}}}, {"rid", first.value()["rid"]}}).error(),
            "refused: unknown update " + first.value()["rid"].dump());
  // A missing onEvent is refused by the argument reader, and the second handle stays usable.
  EXPECT_EQ(call("plugin:updater|download_and_install", {{"rid", second.value()["rid"]}}).error(),
            "invalid args `onEvent` for command `plugin:updater|download_and_install`: command "
            "plugin:updater|download_and_install missing required key onEvent");

  // This install downloads the payload, checks it against the signature and replaces the target
  // file.
  const Outcome installed =
      call("plugin:updater|download_and_install", {{"onEvent", {{"channel", 9}}}, {"rid", second.value()["rid"]}});
  EXPECT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(updater::testing::read_file(target), payload);
  ASSERT_FALSE(scripts.empty());
  EXPECT_EQ(scripts.back().first, "main");
  // The last message to the main window on channel 9 reports downloaded equal to total, both
  // 700000.
  EXPECT_EQ(scripts.back().second, channel_message_script(9, json{{"downloaded", 700000}, {"total", 700000}}));

  // Closing the request's id releases the HTTP request, bringing the held count back to 0.
  EXPECT_TRUE(call("plugin:resources|close", {{"rid", request.value()}}).ok());
  EXPECT_EQ(http.held(), 0u);
}

}  // namespace
}  // namespace host::commands
