/*
 * Paints bitmap data or a tree of display objects over a caller's premultiplied pixels by way of
 * Cairo. render wraps the pixels in a surface, sets the clip and starts a Pass, which walks
 * containers depth first, combining matrices and multiplying alphas, and hands each leaf to the
 * method for its kind. Leaves that draw set the Cairo matrix themselves and end on the identity,
 * so none relies on the matrix of the one before. Shapes and bitmaps are measured in device space
 * before Cairo draws them; one that lies too far is skipped, and a pen that reaches too far goes
 * through WideStroke.
 */
#include "velmora/native/display/DisplayListRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "velmora/native/display/Bitmap.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/DisplayObjectContainer.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/WideStroke.h"
#include "velmora/native/filters/BitmapFilter.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::native::display {

namespace {

// Past this, Cairo's 24.8 fixed-point coordinates overflow.
constexpr double FARTHEST = 4194304;

cairo_matrix_t toCairo(const geom::Matrix& m) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return matrix;
}

bool finite(const geom::Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Whether Cairo can work with the matrix: finite and invertible.
bool usable(const geom::Matrix& m) {
    // Finite entries are not enough: with a and d at 1e200 the product overflows to infinity.
    // Setting a matrix that cannot be inverted puts a Cairo context into a lasting error state,
    // and later drawing on it would be lost.
    const double determinant = m.a * m.d - m.b * m.c;
    return finite(m) && determinant != 0 && std::isfinite(determinant);
}

// The bounding box of a user-space rectangle in device space.
struct Box {
    double left, top, right, bottom;
};
// All four corners are mapped, since a rotation can put any of them outermost: a quarter turn with
// a 0, b 1, c -1, d 0 takes the rectangle 0, 0 to 10, 4 to the box -4, 0 to 0, 10. Minimum and
// maximum also put negative sizes in order.
Box deviceBox(const geom::Matrix& m, double x0, double y0, double x1, double y1) {
    Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
        const double dx = m.a * x + m.c * y + m.tx, dy = m.b * x + m.d * y + m.ty;
        box = {std::min(box.left, dx), std::min(box.top, dy), std::max(box.right, dx),
               std::max(box.bottom, dy)};
    }
    return box;
}

bool withinReach(const Box& box) {
    // The limit is 2^22, half of what a signed 24-bit whole part can hold. An infinite edge fails
    // the comparison, and so does a box whose corners all came out NaN, because it keeps the
    // infinities it started with.
    return std::fabs(box.left) <= FARTHEST && std::fabs(box.right) <= FARTHEST &&
           std::fabs(box.top) <= FARTHEST && std::fabs(box.bottom) <= FARTHEST;
}

// Adds a device-space box to the path with each edge held to the canvas and
// a pixel around it: a far edge stays within reach, and a box wholly off the
// canvas shrinks to nothing at its border. The canvas part is unchanged.
void rectangleNearCanvas(cairo_t* cr, const Box& box, const PixelCanvas& canvas) {
    const double width = canvas.width + 1.0, height = canvas.height + 1.0;
    const double left = std::clamp(box.left, -1.0, width);
    const double top = std::clamp(box.top, -1.0, height);
    cairo_rectangle(cr, left, top, std::clamp(box.right, -1.0, width) - left,
                    std::clamp(box.bottom, -1.0, height) - top);
}

double unit(double value) {
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

void setColor(cairo_t* cr, std::uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0,
                          (rgb & 0xFF) / 255.0, alpha);
}

// Cairo's objects, released on every way out: filters and text layouts that
// run during a drawing may raise.
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternRelease {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternRelease>;

Surface surfaceOver(const PixelCanvas& canvas) {
    // Cairo draws straight into the caller's memory, which therefore has to outlive the surface.
    // ARGB32 is a native-endian 32-bit premultiplied format, so the pixels fit without conversion.
    // PixelCanvas counts its stride in pixels and Cairo in bytes, hence the factor of 4.
    return Surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(canvas.pixels), CAIRO_FORMAT_ARGB32, canvas.width,
        canvas.height, canvas.stride * 4));
}

}  // namespace

// One call of render: the Cairo context and what the walk needs.
struct DisplayListRenderer::Pass {
    cairo_t* cr;
    const PixelCanvas& canvas;
    std::vector<std::uint32_t>& layer;
    WideStroke& wide;
    bool smoothing;

    // matrix and alpha already include this object's own: the parent reads a child's visibility,
    // alpha and placement, so the object that render starts with has its own left out. Alphas
    // multiply on the way down: a child of 0.5 in a nested container of 0.5 draws at 0.25.
    void object(const DisplayObject& object, const geom::Matrix& matrix, double alpha) {
        if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object)) {
            // By index, each child held while it draws: a filter or a text
            // layout that runs meanwhile may change the list.
            for (std::size_t i = 0; i < container->children().size(); ++i) {
                const std::shared_ptr<DisplayObject> child = container->children()[i];
                if (!child->visible()) continue;
                const double childAlpha = alpha * unit(child->alpha());
                if (childAlpha <= 0) continue;
                // The child's scale and position apply first and the parent's matrix after them:
                // with scaleX 2, x 10 and a parent scale of 3, local x 1 goes to 12 and then 36. A
                // child scaled to 0 fails usable and is skipped with all it contains.
                geom::Matrix placed(child->scaleX(), 0, 0, child->scaleY(), child->x(), child->y());
                placed.concat(matrix);
                if (!usable(placed)) continue;
                this->object(*child, placed, childAlpha);
            }
        } else if (const auto* shape = dynamic_cast<const Shape*>(&object)) {
            graphics(shape->graphics(), matrix, alpha);
        } else if (const auto* bitmap = dynamic_cast<const Bitmap*>(&object)) {
            const auto& data = bitmap->bitmapData();
            // Disposed data is passed over here, since its width() would raise an ArgumentError
            // and end the whole drawing.
            if (data && !data->disposed())
                this->bitmap(*data, matrix, alpha, smoothing || bitmap->smoothing());
        } else if (const auto* field = dynamic_cast<const text::TextField*>(&object)) {
            textField(*field, matrix, alpha);
        }
    }

    // --- Shapes --------------------------------------------------------------------------
    struct LineStyle {
        double thickness = NAN;  // NaN: no line
        double miterLimit = 3;
        std::uint32_t color = 0;
        double alpha = 1;
        Graphics::Caps caps = Graphics::Caps::Round;
        Graphics::Joints joints = Graphics::Joints::Round;
    };

    // Adds a rectangle or circle command to the path; false when it is
    // skipped. `reached` receives its box on the canvas.
    bool addShape(const Graphics::Command& command, const geom::Matrix& matrix,
                  Box* reached = nullptr) {
        // values holds centre and radius for a circle, corner and size for a rectangle. Points are
        // added in user space, so the caller must have set the same matrix on the context; here it
        // serves to measure the box. A circle needs a positive radius, while a rectangle may have
        // zero or negative sizes.
        const double* v = command.values;
        const bool circle = command.kind == Graphics::Command::Kind::DrawCircle;
        const int count = circle ? 3 : 4;
        for (int i = 0; i < count; ++i)
            if (!std::isfinite(v[i])) return false;
        if (circle && !(v[2] > 0)) return false;
        const Box box = circle
                            ? deviceBox(matrix, v[0] - v[2], v[1] - v[2], v[0] + v[2], v[1] + v[2])
                            : deviceBox(matrix, v[0], v[1], v[0] + v[2], v[1] + v[3]);
        if (!withinReach(box)) return false;
        if (reached) *reached = box;
        // Without a new subpath, cairo_arc would draw a line from the previous shape's last point
        // to the start of the circle.
        cairo_new_sub_path(cr);
        if (circle) {
            cairo_arc(cr, v[0], v[1], v[2], 0, 2 * M_PI);
            cairo_close_path(cr);
        } else {
            cairo_rectangle(cr, v[0], v[1], v[2], v[3]);
        }
        return true;
    }

    // Strokes one shape with the pen that its style describes. For a positive thickness the matrix
    // stays set while Cairo strokes, so the pen scales and skews with the shape. A shape that
    // addShape skips gets no stroke.
    void stroke(const Graphics::Command& command, const LineStyle& line, const geom::Matrix& matrix,
                double alpha) {
        if (std::isnan(line.thickness)) return;
        const cairo_matrix_t m = toCairo(matrix);
        cairo_set_matrix(cr, &m);
        cairo_new_path(cr);
        Box box{};
        if (!addShape(command, matrix, &box)) return;
        const double thickness = std::min(line.thickness, 255.0);
        const double miterLimit =
            std::isfinite(line.miterLimit) ? std::clamp(line.miterLimit, 1.0, 255.0) : 3.0;
        // A mitred corner of a rectangle (90 degrees) stays sharp from a
        // limit of sqrt(2) on; below, it is bevelled.
        const auto corner = line.joints == Graphics::Joints::Round ? WideStroke::Corner::Round
                            : line.joints == Graphics::Joints::Miter && miterLimit >= M_SQRT2
                                ? WideStroke::Corner::Mitre
                                : WideStroke::Corner::Bevel;
        if (thickness > 0) {
            // The pen through the matrix: a mitred corner reaches sqrt(2)
            // pen radii out.
            const double half = thickness / 2;
            // A circle of radius r reaches r * hypot(a, c) sideways after the matrix. With
            // thickness 20, mitred corners and a plain horizontal scale of 3, reach is about 14.1
            // and across about 42.4. The shape can be in range while its pen is not, which is the
            // case wideStroke takes over.
            const double reach = corner == WideStroke::Corner::Mitre ? half * M_SQRT2 : half;
            const double across = reach * std::hypot(matrix.a, matrix.c);
            const double down = reach * std::hypot(matrix.b, matrix.d);
            if (!withinReach(
                    {box.left - across, box.top - down, box.right + across, box.bottom + down})) {
                cairo_new_path(cr);
                wideStroke(command, line, matrix, alpha, half, corner);
                return;
            }
        }
        if (thickness <= 0) {
            // The matrix may change here because Cairo stores path points in device space as they
            // are added: the shape stays where it was and just the pen loses its scale.
            cairo_identity_matrix(cr);  // the thinnest line: one pixel whatever the scale
            cairo_set_line_width(cr, 1);
        } else {
            cairo_set_line_width(cr, thickness);
        }
        cairo_set_line_cap(cr, line.caps == Graphics::Caps::None     ? CAIRO_LINE_CAP_BUTT
                               : line.caps == Graphics::Caps::Square ? CAIRO_LINE_CAP_SQUARE
                                                                     : CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, line.joints == Graphics::Joints::Bevel   ? CAIRO_LINE_JOIN_BEVEL
                                : line.joints == Graphics::Joints::Miter ? CAIRO_LINE_JOIN_MITER
                                                                         : CAIRO_LINE_JOIN_ROUND);
        cairo_set_miter_limit(cr, miterLimit);
        setColor(cr, line.color, unit(line.alpha) * alpha);
        cairo_stroke(cr);
    }

    // A stroke whose pen reaches out of range, as the fill of its outer edge
    // (cut to the canvas) with its inner edge as a hole. The inner edge lies
    // within the shape, which is within reach.
    void wideStroke(const Graphics::Command& command, const LineStyle& line,
                    const geom::Matrix& matrix, double alpha, double half,
                    WideStroke::Corner corner) {
        const double* v = command.values;
        const bool circle = command.kind == Graphics::Command::Kind::DrawCircle;
        const double left = circle ? v[0] : std::min(v[0], v[0] + v[2]);
        const double top = circle ? v[1] : std::min(v[1], v[1] + v[3]);
        const double right = circle ? v[0] : std::max(v[0], v[0] + v[2]);
        const double bottom = circle ? v[1] : std::max(v[1], v[1] + v[3]);
        const bool placed =
            circle ? wide.circle(matrix, v[0], v[1], v[2] + half, canvas.width, canvas.height)
                   : wide.rectangle(matrix, left, top, right, bottom, half, corner, canvas.width,
                                    canvas.height);
        if (!placed) return;
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        // The outline is in device space, so it goes in under the identity; the hole below is in
        // user space and goes in under the matrix. Both end up in one path. The first
        // cairo_line_to, having no current point, acts as a move.
        for (const auto& point : wide.outline())
            cairo_line_to(cr, point.x, point.y);
        cairo_close_path(cr);
        const cairo_matrix_t m = toCairo(matrix);
        cairo_set_matrix(cr, &m);
        // A hole is left only where the pen does not fill the middle. A circle of radius 10 with
        // half 4 keeps a hole of radius 6, while with half 12 it is a solid disc. A 30 x 10
        // rectangle with half 6 has none, as 10 is not above 12.
        if (circle && v[2] > half) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, v[0], v[1], v[2] - half, 0, 2 * M_PI);
            cairo_close_path(cr);
        } else if (!circle && right - left > 2 * half && bottom - top > 2 * half) {
            cairo_rectangle(cr, left + half, top + half, right - left - 2 * half,
                            bottom - top - 2 * half);
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        setColor(cr, line.color, unit(line.alpha) * alpha);
        cairo_fill(cr);
    }

    // Replays the commands with the line style and fill in force at each point. Shapes inside a
    // fill wait in group until it ends, since they make up one path: under the even-odd rule a
    // rectangle inside another cuts a hole. Their outlines follow the fill, so it does not cover
    // them. group points into the command list, which must stay unchanged during the replay.
    void graphics(const Graphics& graphics, const geom::Matrix& matrix, double alpha) {
        LineStyle line;
        bool filling = false;
        std::uint32_t fillColor = 0;
        double fillAlpha = 1;
        // The shapes of the open fill, each with the line style it was drawn with.
        std::vector<std::pair<const Graphics::Command*, LineStyle>> group;
        auto endFill = [&] {
            if (filling) {
                const cairo_matrix_t m = toCairo(matrix);
                cairo_set_matrix(cr, &m);
                cairo_new_path(cr);
                bool any = false;
                // addShape stands before the ||, so that it runs for each shape; the other way
                // round the first success would keep the rest from being added.
                for (const auto& [command, style] : group)
                    any = addShape(*command, matrix) || any;
                if (any) {
                    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                    setColor(cr, fillColor, unit(fillAlpha) * alpha);
                    cairo_fill(cr);
                }
                for (const auto& [command, style] : group)
                    stroke(*command, style, matrix, alpha);
            }
            filling = false;
            group.clear();
        };
        using Kind = Graphics::Command::Kind;
        for (const Graphics::Command& command : graphics.commands()) {
            switch (command.kind) {
                case Kind::LineStyle:
                    line = {command.values[0], command.values[1], command.color,
                            command.alpha,     command.caps,      command.joints};
                    break;
                case Kind::BeginFill:
                    endFill();
                    filling = true;
                    fillColor = command.color;
                    fillAlpha = command.alpha;
                    break;
                case Kind::EndFill:
                    endFill();
                    break;
                case Kind::DrawRect:
                case Kind::DrawCircle:
                    if (filling) {
                        group.emplace_back(&command, line);
                    } else {
                        stroke(command, line, matrix, alpha);
                    }
                    break;
            }
        }
        endFill();
        cairo_identity_matrix(cr);
    }

    // --- Bitmaps -------------------------------------------------------------------------
    void bitmap(const BitmapData& data, const geom::Matrix& matrix, double alpha, bool smooth) {
        const std::int32_t width = data.width(), height = data.height();
        if (!withinReach(deviceBox(matrix, 0, 0, width, height))) return;
        const Surface source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS) return;
        const auto stride = cairo_image_surface_get_stride(source.get()) / 4;
        auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(source.get()));
        const auto pixels = data.pixels();
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                out[static_cast<std::int64_t>(y) * stride + x] =
                    BitmapData::premultiply(pixels[static_cast<std::size_t>(y) * width + x]);
            }
        }
        cairo_surface_mark_dirty(source.get());
        const Pattern pattern(cairo_pattern_create_for_surface(source.get()));
        // Edge pixels repeat outward, so filtering does not fade the edges;
        // the rectangle below bounds what is drawn.
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern.get(), smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        const cairo_matrix_t m = toCairo(matrix);
        // The matrix comes before cairo_set_source, because Caro ties the pattern to the user
        // space in force at that call; set later, it would move the rectangle but not the picture.
        cairo_set_matrix(cr, &m);
        cairo_set_source(cr, pattern.get());
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, width, height);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            // cairo_fill takes no alpha, so the rectangle becomes a clip and the pattern is
            // painted through it. Save and restore bring back the clip that render set.
            cairo_save(cr);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        }
        cairo_identity_matrix(cr);
    }

    // --- Text ----------------------------------------------------------------------------
    void textField(const text::TextField& field, const geom::Matrix& matrix, double alpha) {
        // The background goes straight onto the canvas; the text goes into a transparent layer of
        // its own, is filtered there and is then painted over it, so the filters see the text
        // without the background. A field with an empty layout ends after its background.
        const double width = field.width(), height = field.height();
        const Box box = deviceBox(matrix, 0, 0, width, height);
        if (field.background()) {
            // Far edges are held within reach: only the canvas part shows.
            const cairo_matrix_t m = toCairo(matrix);
            cairo_set_matrix(cr, &m);
            if (withinReach(box)) {
                cairo_rectangle(cr, 0, 0, width, height);
            } else {
                cairo_identity_matrix(cr);
                rectangleNearCanvas(cr, box, canvas);
            }
            setColor(cr, field.backgroundColor(), alpha);
            cairo_fill(cr);
            cairo_identity_matrix(cr);
        }
        // Held for the drawing: the layout's drawing and the filters are
        // user code that may give the field new text or new filters.
        const std::shared_ptr<const text::TextLayout> laidOut = field.textLayout();
        if (laidOut->width() <= 0 && laidOut->height() <= 0) return;
        const auto filterList = field.filterList();

        // The pixels that the text and its filters may reach.
        filters::BitmapFilter::Margins margins;
        for (const auto& filter : *filterList) {
            const auto more = filter->margins();
            // Filters run one after another, so their margins add up: one that reaches 6 pixels
            // left, followed by one that reaches 4, may spread the text 10 pixels left.
            margins.left += more.left, margins.top += more.top;
            margins.right += more.right, margins.bottom += more.bottom;
        }
        auto clamped = [](double value, std::int32_t limit) {
            return static_cast<std::int32_t>(std::clamp(value, 0.0, static_cast<double>(limit)));
        };
        // Rounded outward so that partly covered pixels count: a left edge of 12.7 with a margin
        // of 4 starts the area at 8. A field wholly off the canvas ends up with no width or no
        // height.
        const filters::BitmapFilter::Area area{
            clamped(std::floor(box.left) - margins.left, canvas.width),
            clamped(std::floor(box.top) - margins.top, canvas.height),
            clamped(std::ceil(box.right) + margins.right, canvas.width),
            clamped(std::ceil(box.bottom) + margins.bottom, canvas.height)};
        const std::int32_t areaWidth = area.right - area.left;
        const std::int32_t areaHeight = area.bottom - area.top;
        if (areaWidth <= 0 || areaHeight <= 0) return;

        layer.assign(static_cast<std::size_t>(areaWidth) * areaHeight, 0);
        const PixelCanvas layerCanvas{layer.data(), areaWidth, areaHeight, areaWidth};
        geom::Matrix toLayer = matrix;
        toLayer.translate(-area.left, -area.top);
        laidOut->draw(layerCanvas, toLayer, width, height);
        for (const auto& filter : *filterList)
            filter->apply(layerCanvas, {0, 0, areaWidth, areaHeight});

        const Surface surface = surfaceOver(layerCanvas);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, surface.get(), area.left, area.top);
        // The layer's pixels match the canvas one to one, so no matrix applies. Alpha is used
        // once, on the filtered result, so the text and its filter effects fade as one picture.
        cairo_paint_with_alpha(cr, alpha);
    }
};

void DisplayListRenderer::render(const PixelCanvas& canvas, const Object& source,
                                 const geom::Matrix& matrix, const geom::Rectangle* clip,
                                 bool smoothing) {
    if (canvas.width <= 0 || canvas.height <= 0 || !usable(matrix)) return;
    // The scratch is this call's while it runs (a drawing that this one
    // starts through user code gets scratch of its own) and comes back after.
    Scratch scratch = std::move(mScratch);
    // Runs on exceptions too. Being declared before the surface and the context, it is destroyed
    // after them, so the buffers go back once this drawing no longer uses them.
    const utils::ScopeGuard giveBack(
        [this, &scratch]() noexcept { mScratch = std::move(scratch); });
    const Surface surface = surfaceOver(canvas);
    {
        const Context cr(cairo_create(surface.get()));
        if (clip) {
            rectangleNearCanvas(cr.get(),
                                {clip->x, clip->y, clip->x + clip->width, clip->y + clip->height},
                                canvas);
            cairo_clip(cr.get());
        }
        Pass pass{cr.get(), canvas, scratch.layer, scratch.wideStroke, smoothing};
        if (const auto* data = dynamic_cast<const BitmapData*>(&source)) {
            pass.bitmap(*data, matrix, 1, smoothing);
        } else if (const auto* object = dynamic_cast<const DisplayObject*>(&source)) {
            pass.object(*object, matrix, 1);
        }
    }
    // The context is gone by now; the flush makes Cairo finish pending work before the caller
    // reads the pixels.
    cairo_surface_flush(surface.get());
}

}  // namespace velmora::native::display
