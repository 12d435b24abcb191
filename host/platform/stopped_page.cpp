/*
 * Builds the stopped page as a fixed HTML document whose only varying part is the link back,
 * chosen and escaped here.
 */
#include "host/platform/stopped_page.h"

#include "host/platform/origin.h"

namespace host::platform {
namespace {

// Escapes the five characters that matter in text and in a quoted attribute; for example, a&b
// becomes a&amp;b.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string stopped_page_html(std::string_view stopped_uri) {
  // The stopped page's own address is excluded, or the link would lead back to itself; anything
  // off the app origin falls back to kAppOriginUri.
  const bool ours = is_app_origin(stopped_uri) && stopped_uri != kStoppedPageUri;
  // Escaped because it goes inside the href attribute's double quotes.
  const std::string back = escaped(ours ? stopped_uri : std::string_view(kAppOriginUri));
  // The page's policy allows only inline style, so it loads nothing and runs no script.
  return R"(<!doctype html>
<html lang="fa" dir="rtl">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>صفحهٔ صندوق از کار افتاد</title>
<style>
  body { font-family: sans-serif; margin: 0; min-height: 100vh; display: grid; place-items: center; background: #f5f5f5; color: #222; }
  main { max-width: 34rem; padding: 2rem; background: #fff; border-radius: 8px; box-shadow: 0 1px 4px rgba(0,0,0,.15); line-height: 1.9; }
  h1 { font-size: 1.4rem; margin-top: 0; }
  a { display: inline-block; margin-top: 1rem; padding: .6rem 1.4rem; background: #1565c0; color: #fff; border-radius: 6px; text-decoration: none; font-size: 1.1rem; }
</style>
</head>
<body>
<main>
<h1>صفحهٔ صندوق از کار افتاد</h1>
<p>صفحهٔ صندوق دو بار پشت سر هم بسته شد و این بار خودکار باز نشد. آنچه پیش از این ثبت شده روی همین دستگاه مانده است.</p>
<p>برای ادامه «باز کردن دوباره» را بزنید. اگر باز هم بسته شد، برنامه را ببندید و دوباره باز کنید و به پشتیبانی خبر دهید.</p>
<a id="again" href=")" + back + R"(">باز کردن دوباره</a>
</main>
</body>
</html>
)";
}

}  // namespace host::platform
