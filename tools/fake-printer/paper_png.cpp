/*
 * Draws paper lines from top to bottom onto a Cairo image and saves it as a PNG. Heights are added
 * up first because the image size must be known before drawing; the drawing pass then moves down
 * by the same heights. Text lines go through Pango as markup, so runs of different styles can
 * share a line, and cuts are drawn directly with Cairo.
 */
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <stdexcept>

#include "escpos.hpp"

// Fontconfig and Pango keep their font caches for the life of the process; a sanitizer build of anything
// that draws paper must not report them as leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libpango\n"; }

namespace vorel::fake_printer {
namespace {

// An 80 mm roll at 203 dpi: 576 dots, 48 columns of 12 dots.
constexpr int k_paper_width = 576;
// Applied on all four sides, which leaves 576 - 32 = 544 dots for text. The dashes of a cut ignore
// it and span the whole roll.
constexpr int k_margin = 16;
constexpr int k_line_height = 28;
constexpr int k_cut_height = 28;

// Turns a C free function into a unique_ptr deleter at compile time, so the pointer needs no
// function stored beside it. The function must take exactly a T*.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;

// g_object_unref takes an untyped pointer and does not fit Deleter's parameter, hence this
// wrapper.
void unref_layout(PangoLayout* layout) { g_object_unref(layout); }
using Layout = std::unique_ptr<PangoLayout, Deleter<PangoLayout, unref_layout>>;

int line_height(const PaperLine& line) {
  if (line.cut) return k_cut_height;
  for (const auto& run : line.runs) {
    if (run.double_size) return k_line_height * 2;
  }
  return k_line_height;
}

std::string markup(const PaperLine& line) {
  std::string out;
  for (const auto& run : line.runs) {
    // Ticket text may contain & or <, which Pango would read as markup. The escaped copy belongs
    // to the caller and is released with g_free below.
    char* escaped = g_markup_escape_text(run.text.c_str(), static_cast<gssize>(run.text.size()));
    out += std::string("<span") + (run.bold ? " weight=\"bold\"" : "") +
           (run.double_size ? " size=\"200%\" font_stretch=\"normal\"" : "") + ">" + escaped + "</span>";
    g_free(escaped);
  }
  return out;
}

void draw_line(cairo_t* cr, const PaperLine& line, int top) {
  Layout layout(pango_cairo_create_layout(cr));
  PangoFontDescription* font = pango_font_description_from_string("Monospace 19px");
  pango_layout_set_font_description(layout.get(), font);
  // The layout keeps its own copy of the description, so this one can be freed at once.
  pango_font_description_free(font);
  const std::string text = markup(line);
  pango_layout_set_markup(layout.get(), text.c_str(), -1);
  // Centre and right alignment need a width to work within. Pango measures in units of
  // 1/PANGO_SCALE, hence the factor.
  pango_layout_set_width(layout.get(), (k_paper_width - 2 * k_margin) * PANGO_SCALE);
  pango_layout_set_alignment(layout.get(), line.align == Align::centre  ? PANGO_ALIGN_CENTER
                                           : line.align == Align::right ? PANGO_ALIGN_RIGHT
                                                                        : PANGO_ALIGN_LEFT);
  cairo_move_to(cr, k_margin, top);
  pango_cairo_show_layout(cr, layout.get());
}

void draw_cut(cairo_t* cr, int top) {
  const double dashes[] = {6.0, 4.0};
  // Save and restore keep the dash pattern and line width from affecting what is drawn later.
  cairo_save(cr);
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, 0, top + k_cut_height / 2.0);
  cairo_line_to(cr, k_paper_width, top + k_cut_height / 2.0);
  cairo_stroke(cr);
  cairo_restore(cr);
  // Text is placed by its baseline, so 6 dots below the dashed line puts the scissors roughly
  // across it.
  cairo_move_to(cr, 4, top + k_cut_height / 2.0 + 6);
  cairo_show_text(cr, "\u2702");
}

}  // namespace

void render_png(const std::vector<PaperLine>& paper, const std::string& path) {
  // Both passes must use line_height, or lines would run off the image or leave a gap. One
  // double-size line, six normal ones and a cut give 32 + 56 + 168 + 28 = 284 dots; an empty paper
  // is a blank strip of 32.
  int height = 2 * k_margin;
  for (const auto& line : paper) height += line_height(line);
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, k_paper_width, height));
  Cairo cr(cairo_create(surface.get()));
  // A new RGB24 surface starts out black, so the paper is painted white before the ink colour is
  // set.
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_set_source_rgb(cr.get(), 0.1, 0.1, 0.1);
  int top = k_margin;
  for (const auto& line : paper) {
    line.cut ? draw_cut(cr.get(), top) : draw_line(cr.get(), line, top);
    top += line_height(line);
  }
  if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace vorel::fake_printer
