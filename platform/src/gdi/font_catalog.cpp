// Font folder registration and LOGFONTW resolution (see font_catalog.h).
#include "gdi/font_catalog.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/screen.h"
#include "platform/wide_string.h"

namespace quorix::gdi {
namespace {

constexpr const char* kDefaultFontFolder = "/usr/share/wine/fonts";
constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr const char* kDefaultFace = "Tahoma";
constexpr int kReferenceEm = 100;

std::string FontFolder() {
  if (const char* configured = std::getenv("QUORIX_FONT_DIR"); configured && *configured) return configured;
  return kDefaultFontFolder;
}

std::string FamilyList(const LOGFONTW& description) {
  std::string face = WideToUtf8(WideView(description.lfFaceName).substr(0, LF_FACESIZE));
  if (face.empty()) face = kDefaultFace;
  // A comma would start another family in Pango's list.
  for (char& c : face)
    if (c == ',') c = ' ';
  return face + "," + kFallbackFamily;
}

FontDescriptionPtr Describe(const std::string& families, LONG weight, bool italic, double emPixels) {
  FontDescriptionPtr pango(pango_font_description_new());
  pango_font_description_set_family(pango.get(), families.c_str());
  pango_font_description_set_weight(pango.get(), static_cast<PangoWeight>(weight == FW_DONTCARE ? FW_NORMAL : weight));
  pango_font_description_set_style(pango.get(), italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(pango.get(), emPixels * PANGO_SCALE);
  return pango;
}

// Ascent + descent of the face at kReferenceEm pixels, cached per family and
// weight: a positive lfHeight names the cell height, which Pango does not take.
double CellHeightAtReference(const std::string& families, LONG weight, bool italic) {
  static std::mutex mutex;
  static std::map<std::string, double> cache;
  std::string key = families + "|" + std::to_string(weight) + (italic ? "i" : "");
  std::lock_guard lock(mutex);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  std::unique_ptr<PangoContext, GObjectRelease> context(pango_font_map_create_context(map));
  FontDescriptionPtr reference = Describe(families, weight, italic, kReferenceEm);
  FontMetricsPtr metrics(pango_context_get_metrics(context.get(), reference.get(), nullptr));
  double cell = static_cast<double>(pango_font_metrics_get_ascent(metrics.get()) +
                                    pango_font_metrics_get_descent(metrics.get())) /
                PANGO_SCALE;
  if (cell <= 0) cell = kReferenceEm * 1.2;
  cache.emplace(key, cell);
  return cell;
}

}  // namespace

void EnsureFontsRegistered() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string folder = FontFolder();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
      FcConfigAppFontAddDir(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(folder.c_str()));
  });
}

std::shared_ptr<FontObject> MakeFont(const LOGFONTW& description) {
  EnsureFontsRegistered();
  auto font = std::make_shared<FontObject>();
  font->description = description;
  font->description.lfFaceName[LF_FACESIZE - 1] = 0;
  std::string families = FamilyList(font->description);
  bool italic = description.lfItalic != 0;
  LONG height = description.lfHeight;
  if (height == 0) height = DefaultFontDescription(false).lfHeight;
  double em = 0;
  if (height < 0) {
    em = -static_cast<double>(height);
  } else {
    em = height * kReferenceEm / CellHeightAtReference(families, description.lfWeight, italic);
  }
  font->pango = Describe(families, description.lfWeight, italic, em);
  return font;
}

LOGFONTW DefaultFontDescription(bool bold) {
  LOGFONTW description{};
  description.lfHeight = -(8 * ScreenDpi()) / 72;
  description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  const char16_t face[] = u"Tahoma";
  std::copy(std::begin(face), std::end(face), description.lfFaceName);
  return description;
}

}  // namespace quorix::gdi
