/*
 * Decodes each embedded icon with a pixbuf loader and sets every one that decodes as the window's
 * icon list.
 */
#include "shell/window_parts.h"

namespace quorvi::shell {

void set_icons(GtkWindow* window, const AssetTable& icons) {
  GList* list = nullptr;
  for (const Asset& icon : icons.entries()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // An icon that fails to write or close is skipped; its loader is still closed before it is
    // freed.
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon.stored.data()),
                                icon.stored.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
        // The pixbuf belongs to the loader freed below, so the list takes its own reference.
        list = g_list_append(list, g_object_ref(pixbuf));
      }
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  gtk_window_set_icon_list(window, list);
  g_list_free_full(list, g_object_unref);
}

}  // namespace quorvi::shell
