/*
 * Answers the shell's plugin commands. run splits "plugin:P|C" into plugin and command, dispatches
 * to the HTTP, window, updater, opener, app identity, restart and resource-closing handlers, and
 * answers anything unmatched as not found. Argument helpers throw BadArgs, which run catches and
 * answers with its text. Immediate commands respond before returning. HTTP send and body reads,
 * and the updater calls, hand respond to a service callback that posts the answer to the main
 * thread. A fetch answers a resource id that later fetch_send, fetch_read_body, cancel and
 * resources close calls name.
 */
#include "host/commands/plugins/platform_commands.h"

#include <stdexcept>

#include "host/commands/plugins/base64.h"
#include "host/commands/plugins/channel.h"

namespace host::commands {
namespace {

using nlohmann::json;

// A bad argument; what() is the whole text the page sees.
struct BadArgs : std::runtime_error {
  // Example: a rid of -1 for "plugin:resources|close" reads "invalid args `rid` for command
  // `plugin:resources|close`: expected a resource id, found -1".
  BadArgs(const std::string& key, const std::string& name, const std::string& reason)
      : std::runtime_error("invalid args `" + key + "` for command `" + name + "`: " + reason) {}
};

// Args that are not an object fail the same way as a missing key.
const json& required(const json& args, const std::string& key, const std::string& name) {
  if (!args.is_object() || !args.contains(key)) {
    throw BadArgs(key, name, "command " + name + " missing required key " + key);
  }
  return args.at(key);
}

std::string text_arg(const json& args, const std::string& key, const std::string& name) {
  const json& v = required(args, key, name);
  if (!v.is_string()) throw BadArgs(key, name, "expected a string, found " + std::string(v.type_name()));
  return v.get<std::string>();
}

// Only an unsigned JSON integer passes, so negatives, fractions and strings are refused with the
// value dumped into the text.
std::uint64_t rid_arg(const json& args, const std::string& name) {
  const json& v = required(args, "rid", name);
  if (!v.is_number_unsigned()) throw BadArgs("rid", name, "expected a resource id, found " + v.dump());
  return v.get<std::uint64_t>();
}

// Absent or null gives none, while a present non-string value still throws.
std::optional<std::string> optional_text(const json& args, const std::string& key, const std::string& name) {
  if (!args.is_object() || !args.contains(key) || args.at(key).is_null()) return std::nullopt;
  return text_arg(args, key, name);
}

// Header bytes as the page's Headers hold them: one character per byte.
std::string latin1_to_utf8(const std::string& bytes) {
  // Each byte is taken as a code point from 0 to 255. Bytes under 0x80 copy through, and higher
  // ones become two UTF-8 bytes, so 0xE9 turns into 0xC3 0xA9.
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

platform::HttpRequest read_client_config(const json& args, const std::string& name) {
  const json& config = required(args, "clientConfig", name);
  auto bad = [&](const std::string& reason) { return BadArgs("clientConfig", name, reason); };
  // method is optional, left at HttpRequest's default when absent, but url is required.
  if (!config.is_object()) throw bad("expected an object");
  platform::HttpRequest request;
  if (config.contains("method")) {
    if (!config["method"].is_string()) throw bad("method must be a string");
    request.method = config["method"].get<std::string>();
  }
  if (!config.contains("url") || !config["url"].is_string()) throw bad("url must be a string");
  request.url = config["url"].get<std::string>();
  // A null headers member counts as none, and each entry must be exactly a [name, value] pair of
  // strings.
  if (config.contains("headers") && !config["headers"].is_null()) {
    if (!config["headers"].is_array()) throw bad("headers must be a list of name and value pairs");
    for (const json& pair : config["headers"]) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        throw bad("headers must be a list of name and value pairs");
      }
      request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  if (config.contains("data") && !config["data"].is_null()) {
    if (!config["data"].is_string()) throw bad("data must be base64 text");
    // The body travels from the page as base64 and is decoded here, and text that fails to decode
    // is refused.
    auto body = base64_decode(config["data"].get<std::string>());
    if (!body) throw bad("data must be base64 text");
    request.body = std::move(*body);
  }
  return request;
}

// Header names, values and the status text pass through latin1_to_utf8. The url is copied as it
// is, and rid is echoed so the page can go on to read the body.
json head_json(const platform::HttpHead& head, std::uint64_t rid) {
  json headers = json::array();
  for (const auto& [n, v] : head.headers) headers.push_back({latin1_to_utf8(n), latin1_to_utf8(v)});
  return {{"status", head.status},
          {"statusText", latin1_to_utf8(head.status_text)},
          {"url", head.url},
          {"headers", std::move(headers)},
          {"rid", rid}};
}

}  // namespace

void PlatformCommands::run(const Caller& caller, const std::string& name, const json& args,
                           const config::CommandScopes& scopes, Respond respond) {
  const auto bar = name.find('|');
  // "plugin:" is 7 characters, so "plugin:http|fetch" gives plugin "http" and command "fetch".
  // Without a '|', plugin is empty, and the call falls through to not found.
  const std::string plugin = name.substr(7, bar == std::string::npos ? 0 : bar - 7);
  const std::string command = bar == std::string::npos ? "" : name.substr(bar + 1);
  try {
    if (plugin == "http") return http(caller, command, name, args, scopes, respond);
    if (plugin == "window") return respond(window(caller, command, name, args));
    // With no updater wired, updater names fall through to not found. The same holds for restart
    // without a restart function.
    if (plugin == "updater" && services_.updater) return update(caller, command, name, args, respond);
    if (plugin == "opener" && command == "open_url") return respond(open_url(name, args, scopes));
    if (plugin == "app") {
      const AppIdentity& id = services_.identity;
      if (command == "version") return respond(Outcome(id.version));
      if (command == "name") return respond(Outcome(id.name));
      if (command == "identifier") return respond(Outcome(id.identifier));
    }
    if (plugin == "process" && command == "restart" && services_.restart) {
      return respond(to_outcome(services_.restart()));
    }
    if (plugin == "resources" && command == "close") {
      // One numbering covers pending updates and requests, so the id names at most one of them.
      const std::uint64_t rid = rid_arg(args, name);
      // The updater gets the id first, and only when there is no updater or it holds no such id is
      // the HTTP request cancelled. Either way the answer is null.
      if (!services_.updater || !services_.updater->close(rid)) services_.http.cancel(rid);
      return respond(Outcome(nullptr));
    }
  } catch (const BadArgs& e) {
    // BadArgs from any handler lands here. The handlers throw it before using respond, so the call
    // is still answered once.
    return respond(fail(e.what()));
  }
  respond(fail("Command " + name + " not found"));
}

// Bad arguments throw before respond is used; the caller answers them.
void PlatformCommands::http(const Caller& caller, const std::string& command, const std::string& name,
                            const json& args, const config::CommandScopes& scopes, const Respond& respond) {
  platform::HttpClient& client = services_.http;
  platform::MainThread& main = services_.main_thread;
  if (command == "fetch") {
    platform::HttpRequest request = read_client_config(args, name);
    const std::string url = request.url;
    // The URL is checked before fetching. The copied scopes also go to the client as a predicate,
    // and the caller's window label is recorded as owner for document_gone.
    if (!scopes.admits(url)) {
      return respond(fail("url not allowed on the configured scope: " + url));
    }
    auto rid = client.fetch(std::move(request),
                            [scopes](const std::string& address) { return scopes.admits(address); },
                            caller.window_label);
    // The answer is the request's resource id, which the page passes to fetch_send next.
    return respond(rid.ok() ? Outcome(rid.value()) : fail(rid.error()));
  }
  if (command == "fetch_send") {
    const std::uint64_t rid = rid_arg(args, name);
    // respond is copied into the callback because the reference handed to this method dies when
    // run returns. The head is answered on the main thread.
    return client.send(rid, [&main, respond, rid](Result<platform::HttpHead> head) {
      main.post([respond, rid, head = std::move(head)] {
        respond(head.ok() ? Outcome(head_json(head.value(), rid)) : fail(head.error()));
      });
    });
  }
  if (command == "fetch_read_body") {
    return client.read_body(rid_arg(args, name), [&main, respond](Result<platform::BodyPiece> piece) {
      main.post([respond, piece = std::move(piece)] {
        if (!piece.ok()) return respond(fail(piece.error()));
        // Each piece answers its bytes as base64 with an end flag, and the page asks again until
        // end is true.
        respond(Outcome(json{{"data", base64_encode(piece.value().data)}, {"end", piece.value().end}}));
      });
    });
  }
  // Both cancel names cancel the same way, by resource id.
  if (command == "fetch_cancel" || command == "fetch_cancel_body") {
    client.cancel(rid_arg(args, name));
    return respond(Outcome(nullptr));
  }
  respond(fail("Command " + name + " not found"));
}

// Bad arguments throw before respond is used; the caller answers them.
void PlatformCommands::update(const Caller& caller, const std::string& command, const std::string& name,
                              const json& args, const Respond& respond) {
  platform::MainThread& main = services_.main_thread;
  if (command == "check") {
    return services_.updater->check([&main, respond](Result<std::optional<updater::Offer>> result) {
      main.post([respond, result = std::move(result)] {
        if (!result.ok()) return respond(fail(result.error()));
        // A null value means no update is offered. Otherwise rid, version and notes are answered
        // in that order.
        if (!result.value()) return respond(Outcome(nullptr));
        const updater::Offer& offer = *result.value();
        respond(Outcome(
            nlohmann::ordered_json{{"rid", offer.rid}, {"version", offer.version}, {"notes", offer.notes}}));
      });
    });
  }
  if (command == "download_and_install") {
    // onEvent must be {"channel": id} with a non-negative integer id, or the call is refused.
    const auto channel = channel_id(required(args, "onEvent", name));
    if (!channel) throw BadArgs("onEvent", name, "expected a channel");
    const std::uint64_t rid = rid_arg(args, name);
    // The progress callback copies to_page and the window label, so each message can reach the
    // page after this call returns.
    auto progress = [&main, to_page = services_.to_page, window = caller.window_label,
                     channel = *channel](const updater::Progress& p) {
      // total is null when the updater does not know the size.
      const json message{{"downloaded", p.downloaded}, {"total", p.total ? json(*p.total) : json(nullptr)}};
      main.post([to_page, window, script = channel_message_script(channel, message)] {
        // With no to_page wired, progress messages are dropped, but the final answer is still
        // sent.
        if (to_page) to_page(window, script);
      });
    };
    return services_.updater->download_and_install(
        rid, std::move(progress), [&main, respond](Result<void, updater::UpdateFailure> installed) {
          main.post([respond, installed = std::move(installed)] {
            // A failure reaches the page as the text updater::page_text gives it.
            respond(installed.ok() ? Outcome(nullptr) : fail(updater::page_text(installed.error())));
          });
        });
  }
  respond(fail("Command " + name + " not found"));
}

Outcome PlatformCommands::window(const Caller& caller, const std::string& command,
                                 const std::string& name, const json& args) {
  // With no label argument, the query is about the caller's own window.
  const std::string label = optional_text(args, "label", name).value_or(caller.window_label);
  std::optional<platform::WindowState> s;
  if (services_.windows) s = services_.windows(label);
  // The window is looked up before the command is checked. So with no window query wired, or an
  // unknown label, even an unknown command answers "window not found".
  if (!s) return fail("window not found");
  auto size = [](int w, int h) { return json{{"width", w}, {"height", h}}; };
  auto position = [](int x, int y) { return json{{"x", x}, {"y", y}}; };
  if (command == "title") return Outcome(s->title);
  if (command == "is_maximized") return Outcome(s->maximized);
  if (command == "is_minimized") return Outcome(s->minimized);
  if (command == "is_fullscreen") return Outcome(s->fullscreen);
  if (command == "is_focused") return Outcome(s->focused);
  if (command == "is_visible") return Outcome(s->visible);
  if (command == "is_decorated") return Outcome(s->decorated);
  if (command == "is_resizable") return Outcome(s->resizable);
  if (command == "inner_size") return Outcome(size(s->width, s->height));
  if (command == "outer_size") return Outcome(size(s->outer_width, s->outer_height));
  if (command == "inner_position") return Outcome(position(s->x, s->y));
  if (command == "outer_position") return Outcome(position(s->outer_x, s->outer_y));
  if (command == "scale_factor") return Outcome(s->scale_factor);
  return fail("Command " + name + " not found");
}

Outcome PlatformCommands::open_url(const std::string& name, const json& args,
                                   const config::CommandScopes& scopes) {
  const std::string url = text_arg(args, "url", name);
  // Naming the program to open it with is not offered: the desktop's default handler opens it.
  const bool names_program = args.contains("with") && !args["with"].is_null();
  if (names_program || !scopes.admits(url)) return fail("Not allowed to open url " + url);
  return to_outcome(services_.opener.open(url));
}

}  // namespace host::commands
