// The script-to-host command bridge. A user script defines window.__SORMELIN__.invoke(cmd, args),
// which posts {cmd, args} to the "ipc" message handler and gets a Promise back; each message
// becomes one InvokeTarget::invoke with the sending window's label and the origin its view shows
// at that moment. The reply resolves the Promise with the JSON value or rejects it with the text.
#include <atomic>
#include <memory>

#include "host/platform/gtk/backend.h"
#include "host/platform/origin.h"

namespace host::platform::gtk {

namespace {

constexpr const char* kHandler = "ipc";

constexpr const char* kBridgeScript = R"js((() => {
  'use strict';
  if (window.__SORMELIN__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.ipc;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const text = (e) => (e && typeof e.message === 'string' ? e.message : String(e));
  const invoke = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      try {
        // The answer comes as JSON text: parsed here, its objects keep their member order.
        post({ cmd, args }).then((json) => resolve(JSON.parse(json)), (e) => reject(text(e)));
      } catch (e) {
        reject(text(e));
      }
    });
  Object.defineProperty(window, '__SORMELIN__', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)js";

struct BridgeData {
  Backend* backend = nullptr;  // outlives the connection: it disconnects what is left
  std::string label;
  WebKitWebView* view = nullptr;  // weak: cleared when the view goes
};

// One pending reply. Answered exactly once, on the main thread; a reply that every holder drops
// unanswered is rejected rather than left hanging.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    finish(fail("command ended without a reply"));
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  void finish(const commands::Outcome& outcome) {
    if (answered_.exchange(true)) return;
    if (outcome.ok()) {
      // Sent as text: WebKit carries a reply object to the page without its member order.
      const std::string json =
          outcome.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      JSCValue* value = jsc_value_new_string(context_, json.c_str());
      webkit_script_message_reply_return_value(reply_, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply_, outcome.error().c_str());
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

// Replies must reach WebKit on the main thread; an answer from elsewhere is carried over.
void finish_on_main(std::shared_ptr<PendingReply> pending, commands::Outcome outcome) {
  if (g_main_context_is_owner(g_main_context_default())) {
    pending->finish(outcome);
    return;
  }
  struct Hop {
    std::shared_ptr<PendingReply> pending;
    commands::Outcome outcome;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* hop = static_cast<Hop*>(data);
        hop->pending->finish(hop->outcome);
        return G_SOURCE_REMOVE;
      },
      new Hop{std::move(pending), std::move(outcome)},
      [](gpointer data) { delete static_cast<Hop*>(data); });
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  auto* data = static_cast<BridgeData*>(user_data);
  // The last holder may let go on a worker thread: the final rejection then hops to the main thread.
  std::shared_ptr<PendingReply> pending(
      new PendingReply(reply, jsc_value_get_context(message)), [](PendingReply* p) {
        if (g_main_context_is_owner(g_main_context_default())) {
          delete p;
        } else {
          g_main_context_invoke_full(
              nullptr, G_PRIORITY_DEFAULT,
              [](gpointer q) -> gboolean {
                delete static_cast<PendingReply*>(q);
                return G_SOURCE_REMOVE;
              },
              p, nullptr);
        }
      });

  nlohmann::json parsed;
  if (gchar* json = jsc_value_to_json(message, 0)) {
    parsed = nlohmann::json::parse(json, nullptr, false);
    g_free(json);
  }
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    pending->finish(fail("malformed command message"));
    return TRUE;
  }
  nlohmann::json args = parsed.contains("args") ? parsed["args"] : nlohmann::json::object();
  const char* uri = data->view ? webkit_web_view_get_uri(data->view) : nullptr;
  const commands::Caller caller{data->label, origin_of(uri ? uri : "")};

  commands::InvokeTarget* target = data->backend->target();
  if (!target) {
    pending->finish(fail("Command " + parsed["cmd"].get<std::string>() + " not found"));
    return TRUE;
  }
  target->invoke(caller, parsed["cmd"].get<std::string>(), args,
                 [pending](commands::Outcome outcome) { finish_on_main(pending, std::move(outcome)); });
  return TRUE;
}

}  // namespace

void attach_script_bridge(Backend& backend, WebKitUserContentManager* manager, WebKitWebView* view,
                          const std::string& label) {
  auto* data = new BridgeData{&backend, label, view};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&data->view));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandler, nullptr);
  g_signal_connect_data(manager, "script-message-with-reply-received::ipc", G_CALLBACK(on_message),
                        data,
                        [](gpointer d, GClosure*) {
                          auto* bridge = static_cast<BridgeData*>(d);
                          if (bridge->view)
                            g_object_remove_weak_pointer(G_OBJECT(bridge->view),
                                                         reinterpret_cast<gpointer*>(&bridge->view));
                          delete bridge;
                        },
                        GConnectFlags(0));
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void detach_script_bridge(WebKitUserContentManager* manager) {
  g_signal_handlers_disconnect_matched(manager, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(on_message), nullptr);
}

}  // namespace host::platform::gtk
