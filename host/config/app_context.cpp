/*
 * Builds the start-up context from the compiled-in configuration and a table of web assets,
 * turning the assets' favicon into the default window icon. The icon is looked up, decompressed
 * and decoded through a GdkPixbuf loader into a packed RGBA buffer.
 */
#include "host/config/app_context.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace host::config {

namespace {

constexpr const char* kIconKey = "/favicon.ico";

}  // namespace

std::optional<RgbaImage> decode_window_icon(const std::string& encoded) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(encoded.data()),
                                               encoded.size(), nullptr);
  // The loader is closed even after a failed write, before it is released; its pixbuf is read only
  // when both calls succeeded.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  std::optional<RgbaImage> image;
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // Only 8-bit RGB images are converted; any other layout leaves the result nullopt.
  if (pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
      gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
    // An image without alpha is copied with an opaque alpha channel added; one with alpha gets an
    // extra reference, so the single unref below fits both.
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? g_object_ref(pixbuf)
                                                       : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    if (rgba) {
      RgbaImage out;
      out.width = gdk_pixbuf_get_width(rgba);
      out.height = gdk_pixbuf_get_height(rgba);
      const int stride = gdk_pixbuf_get_rowstride(rgba);
      const guchar* src = gdk_pixbuf_read_pixels(rgba);
      out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
      // Rows are copied one by one because the rowstride may exceed width * 4: a 16-pixel row
      // copies 64 bytes and skips any padding.
      for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width * 4,
                    src + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(out.width) * 4);
      image = std::move(out);
      g_object_unref(rgba);
    }
  }
  g_object_unref(loader);
  return image;
}

AppContext build_app_context(WebAssetTable assets) {
  AppContext context;
  context.config = app_configuration();
  context.package = package_details(context.config);
  // A missing or unreadable icon is no failure: the window then opens without one.
  if (const EmbeddedAsset* icon = assets.find(kIconKey)) {
    if (auto bytes = WebAssetTable::decompress(*icon)) context.window_icon = decode_window_icon(*bytes);
  }
  // The assets are copied in after the icon lookup; the context owns its own table.
  context.assets = assets;
  context.permissions = resolved_permission_set();
  return context;
}

}  // namespace host::config
