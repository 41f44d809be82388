// Font folder registration and LOGFONTW resolution (see font_catalog.h).
#include "gdi/font_catalog.h"

#include <cairo-ft.h>
#include <fontconfig/fcfreetype.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "platform/wide_string.h"

namespace quorix::gdi {
namespace {

struct HbFontRelease {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};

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

// The platform's cell height of a face per em: the ascent and descent its
// OS/2 table gives for the platform (usWinAscent + usWinDescent). Pango's own
// ascent and descent come from other tables, which for Tahoma add up to one em
// rather than its cell of 1.21 em, so they would make every font of a positive
// lfHeight a fifth too large. 0 when the face has no such table.
double PlatformCellPerEm(PangoFont* font) {
  hb_font_t* shaping = pango_font_get_hb_font(font);
  if (!shaping) return 0;
  hb_face_t* face = hb_font_get_face(shaping);
  std::unique_ptr<hb_font_t, HbFontRelease> unscaled(hb_font_create(face));  // scale = units per em
  hb_position_t ascent = 0, descent = 0;
  if (!hb_ot_metrics_get_position(unscaled.get(), HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, &ascent) ||
      !hb_ot_metrics_get_position(unscaled.get(), HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, &descent))
    return 0;
  const unsigned unitsPerEm = hb_face_get_upem(face);
  // The descent is stored as a positive distance below the baseline.
  const double cell = static_cast<double>(ascent) + std::abs(static_cast<double>(descent));
  return unitsPerEm && cell > 0 ? cell / unitsPerEm : 0;
}

// The cell height of the face at kReferenceEm pixels, cached per family and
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
  double cell = 0;
  if (std::unique_ptr<PangoFont, GObjectRelease> font(pango_font_map_load_font(map, context.get(), reference.get()));
      font)
    cell = PlatformCellPerEm(font.get()) * kReferenceEm;
  if (cell <= 0) {
    FontMetricsPtr metrics(pango_context_get_metrics(context.get(), reference.get(), nullptr));
    cell = static_cast<double>(pango_font_metrics_get_ascent(metrics.get()) +
                               pango_font_metrics_get_descent(metrics.get())) /
           PANGO_SCALE;
  }
  if (cell <= 0) cell = kReferenceEm * 1.2;
  cache.emplace(key, cell);
  return cell;
}

struct PatternRelease {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};

// The inked width of a vertical stem ("l") of one font file's face at
// kReferenceEm pixels: how heavy its outlines really are.
double StemWidth(FcPattern* face) {
  FontFacePtr cairoFace(cairo_ft_font_face_create_for_pattern(face));
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, kReferenceEm, kReferenceEm);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  ScaledFontPtr scaled(
      cairo_scaled_font_create(cairoFace.get(), &size, &identity, options));
  cairo_font_options_destroy(options);
  cairo_text_extents_t extents{};
  cairo_scaled_font_text_extents(scaled.get(), "l", &extents);
  return extents.width;
}

// The files of the folder that call themselves bold but whose outlines are no
// heavier than the regular face of their family (a face made for its advance
// widths, bold only in its small bitmap strikes): drawn, such a face shows
// regular strokes spread over bold widths. Left out, a bold request gets the
// regular face emboldened by fontconfig, strokes and spacing alike.
std::vector<std::string> BoldFacesWithRegularOutlines(const std::string& folder) {
  // Each file's first face, read straight from the file: a configuration of
  // its own would look for a font cache it could write.
  std::vector<std::unique_ptr<FcPattern, PatternRelease>> faces;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".ttf" && extension != ".otf" && extension != ".TTF" && extension != ".OTF") continue;
    int count = 0;
    if (FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(entry.path().c_str()), 0, nullptr, &count))
      faces.emplace_back(face);
  }
  std::vector<std::string> files;
  std::map<std::string, FcPattern*> regular;
  std::vector<std::pair<std::string, FcPattern*>> bold;
  for (const auto& owned : faces) {
    FcPattern* face = owned.get();
    FcChar8* family = nullptr;
    int weight = 0, slant = 0;
    FcBool outline = FcFalse;
    if (FcPatternGetString(face, FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetInteger(face, FC_WEIGHT, 0, &weight) != FcResultMatch ||
        FcPatternGetBool(face, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline)
      continue;
    FcPatternGetInteger(face, FC_SLANT, 0, &slant);
    if (slant != FC_SLANT_ROMAN) continue;
    std::string name = reinterpret_cast<const char*>(family);
    if (weight == FC_WEIGHT_REGULAR) regular[name] = face;
    else if (weight >= FC_WEIGHT_BOLD) bold.emplace_back(name, face);
  }
  // A real bold stem is far wider than the regular one (Tahoma's is about 1.9
  // times); the margin only absorbs rounding of the ink extents.
  constexpr double kHeavierThanRegular = 1.15;
  // Only the regular faces of families with a bold one are measured, once each.
  std::map<std::string, double> regularStem;
  for (const auto& [name, face] : bold) {
    auto found = regular.find(name);
    FcChar8* file = nullptr;
    if (found == regular.end() || FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) continue;
    auto [stem, unmeasured] = regularStem.try_emplace(name, 0.0);
    if (unmeasured) stem->second = StemWidth(found->second);
    if (StemWidth(face) < stem->second * kHeavierThanRegular) files.emplace_back(reinterpret_cast<const char*>(file));
  }
  return files;
}

// Fontconfig rules that keep each of the files out of every match, and that
// draw an emboldened face from its outlines: its bitmap strikes, thickened by
// whole pixels, run the letters into each other.
std::string RejectionRules(const std::vector<std::string>& files) {
  std::string rules = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><selectfont><rejectfont>";
  for (const std::string& file : files) {
    gchar* escaped = g_markup_escape_text(file.c_str(), -1);
    rules += std::string("<glob>") + escaped + "</glob>";
    g_free(escaped);
  }
  return rules +
         "</rejectfont></selectfont><match target=\"font\"><test name=\"embolden\"><bool>true</bool></test>"
         "<edit name=\"embeddedbitmap\" mode=\"assign\"><bool>false</bool></edit></match></fontconfig>";
}

}  // namespace

void EnsureFontsRegistered() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string folder = FontFolder();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    FcConfig* config = FcConfigGetCurrent();
    if (std::vector<std::string> rejected = BoldFacesWithRegularOutlines(folder); !rejected.empty())
      FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(RejectionRules(rejected).c_str()),
                                     FcFalse);
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str()));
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
