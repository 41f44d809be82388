// Pango layouts for measuring and drawing text (see text_layout.h).
#include "gdi/text_layout.h"

#include <pango/pangocairo.h>

#include "gdi/font_catalog.h"

namespace quorix::gdi {
namespace {

// Each thread measures with its own Pango context (Pango's font maps are per
// thread), set up once with the layer's font options.
PangoContext* MeasuringContext() {
  thread_local std::unique_ptr<PangoContext, GObjectRelease> context;
  if (!context) {
    EnsureFontsRegistered();
    context.reset(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context.get(), options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context.get(), 96);
    // Each glyph stays where the font's advances put it: rounded one by one,
    // the errors add up into gaps inside words at small sizes.
    pango_context_set_round_glyph_positions(context.get(), FALSE);
  }
  return context.get();
}

// UTF-16 to UTF-8, remembering where each UTF-16 unit starts in the result.
std::string ToUtf8WithOffsets(WideStringView text, std::vector<int>* byteOfUnit) {
  std::string utf8;
  byteOfUnit->assign(text.size() + 1, 0);
  for (std::size_t unit = 0; unit < text.size(); ++unit) {
    (*byteOfUnit)[unit] = static_cast<int>(utf8.size());
    char32_t code = text[unit];
    bool pair = code >= 0xD800 && code <= 0xDBFF && unit + 1 < text.size() && text[unit + 1] >= 0xDC00 &&
                text[unit + 1] <= 0xDFFF;
    if (pair) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[unit + 1] - 0xDC00);
      (*byteOfUnit)[unit + 1] = static_cast<int>(utf8.size());
      ++unit;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code == 0) code = ' ';  // Pango stops at NUL; the platform draws nothing wide there either
    char encoded[8];
    int length = g_unichar_to_utf8(code, encoded);
    utf8.append(encoded, length);
  }
  byteOfUnit->back() = static_cast<int>(utf8.size());
  return utf8;
}

}  // namespace

TextLayout::TextLayout(const FontObject& font, WideStringView text, const TextLayoutOptions& options)
    : layout_(pango_layout_new(MeasuringContext())) {
  std::string utf8 = ToUtf8WithOffsets(text, &byteOfUnit_);
  pango_layout_set_font_description(layout_.get(), font.pango.get());
  pango_layout_set_text(layout_.get(), utf8.data(), static_cast<int>(utf8.size()));
  pango_layout_set_alignment(layout_.get(), options.alignment);
  if (options.wrapWidth >= 0) {
    pango_layout_set_width(layout_.get(), options.wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
  }
  AttrListPtr attributes(pango_attr_list_new());
  if (font.description.lfUnderline) pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.description.lfStrikeOut) pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
  if (options.underlinedUnit && *options.underlinedUnit < text.size()) {
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = byteOfUnit_[*options.underlinedUnit];
    underline->end_index = byteOfUnit_[*options.underlinedUnit + 1];
    pango_attr_list_insert(attributes.get(), underline);
  }
  pango_layout_set_attributes(layout_.get(), attributes.get());
}

SIZE TextLayout::Size() const {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout_.get(), nullptr, &logical);
  return SIZE{logical.width, logical.height};
}

int TextLayout::Baseline() const { return PANGO_PIXELS(pango_layout_get_baseline(layout_.get())); }

int TextLayout::OffsetOfUnit(std::size_t unit) const {
  if (unit >= byteOfUnit_.size()) unit = byteOfUnit_.size() - 1;
  int byte = byteOfUnit_[unit];
  if (byte >= byteOfUnit_.back()) return Size().cx;
  PangoRectangle position;
  pango_layout_index_to_pos(layout_.get(), byte, &position);
  return PANGO_PIXELS(position.x);
}

void TextLayout::Draw(cairo_t* target, double x, double y, COLORREF color) const {
  ContextSave guard(target);
  SetSourceColor(target, color);
  cairo_move_to(target, x, y);
  // Filled as outlines: the glyph images of Cairo's image surfaces sit on whole
  // pixels, one glyph at a time, which opens and closes gaps inside words at
  // small sizes; outlines land where the advances put them.
  pango_cairo_layout_path(target, layout_.get());
  cairo_fill(target);
}

TEXTMETRICW MeasureFontMetrics(const FontObject& font) {
  TextLayout sample(font, u"Ag");
  TextLayout alphabet(font, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  TextLayout widest(font, u"W");
  TEXTMETRICW metrics{};
  metrics.tmHeight = sample.Size().cy;
  metrics.tmAscent = sample.Baseline();
  metrics.tmDescent = metrics.tmHeight - metrics.tmAscent;
  int em = PANGO_PIXELS(pango_font_description_get_size(font.pango.get()));
  metrics.tmInternalLeading = metrics.tmHeight > em ? metrics.tmHeight - em : 0;
  metrics.tmAveCharWidth = (alphabet.Size().cx / 26 + 1) / 2;
  metrics.tmMaxCharWidth = widest.Size().cx;
  metrics.tmWeight = font.description.lfWeight == FW_DONTCARE ? FW_NORMAL : font.description.lfWeight;
  metrics.tmDigitizedAspectX = 96;
  metrics.tmDigitizedAspectY = 96;
  metrics.tmFirstChar = 0x20;
  metrics.tmLastChar = 0xFFFC;
  metrics.tmDefaultChar = 0x1F;
  metrics.tmBreakChar = 0x20;
  metrics.tmItalic = font.description.lfItalic;
  metrics.tmUnderlined = font.description.lfUnderline;
  metrics.tmStruckOut = font.description.lfStrikeOut;
  metrics.tmPitchAndFamily = FF_SWISS;
  metrics.tmCharSet = DEFAULT_CHARSET;
  return metrics;
}

}  // namespace quorix::gdi
