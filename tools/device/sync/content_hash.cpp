// SHA-256 through glib's checksums (glib's macros are kept out of the platform headers).
#include "content_hash.h"

#include <glib.h>

#include <memory>

namespace quorix::device_tool {

std::string ContentHash(std::span<const unsigned char> bytes) {
  const std::unique_ptr<gchar, decltype(&g_free)> hash(g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size()),
                                                       &g_free);
  return hash ? std::string(hash.get()) : std::string();
}

}  // namespace quorix::device_tool
