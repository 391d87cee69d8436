/*
 * Places the shapes, boundaries and relations of a parsed C4 diagram at pixel positions, and tests
 * points against the outlines of shapes. Each shape is first measured at the origin from its
 * wrapped texts. Boundaries are then filled recursively: a frame puts its own shapes in rows, then
 * its child boundaries below them, and grows its parent as it closes. Relations come last, because
 * their ends are cut at outlines that must already be in their final places, and their texts may
 * still enlarge the bounds.
 */
#include "c4_model.h"

#include "edge_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace mermaid {

namespace {

// Mermaid's C4 metrics: shapes at least 216 px wide, 50 px of margin around each in its row,
// boundaries framing their contents with the same margin.
constexpr double kShapeWidth = 216;
constexpr double kMargin = 50;
constexpr double kDiagramMarginX = 50;
constexpr double kDiagramMarginY = 10;
constexpr double kScreenWidth = 1280; // rows wrap at this x, as on a 1280 px wide screen
constexpr double kTitleRoom = 60;
constexpr double kTextPadding = 20;
constexpr double kBoxCorner = 12;

// Text of a shape, from the top of its label block: the name's lines 15.4 px apart, the type
// line 19.5 px under the name's first line, the description 14 px under the type.
const FontStyle kNameFont{14, true, false};
const FontStyle kTypeFont{10.5, false, false};
const FontStyle kDescrFont{11.48, false, false};
constexpr double kNameTop = -1;
constexpr double kTypeTop = 18.5;
constexpr double kDescrGap = 14.02;
constexpr double kTypeTail = 0.95;
constexpr double kDescrTail = 0.852;

const FontStyle kBoundaryFont{16, true, false};
const FontStyle kBoundaryTypeFont{14, false, false};
constexpr double kBoundaryLabelY = 8;
constexpr double kBoundaryLabelLine = 17;
constexpr double kBoundaryTypeLine = 16;
constexpr double kBoundaryTypeGap = 5;

const FontStyle kRelFont{12, false, false};
const FontStyle kRelTechFont{12, false, true};
constexpr double kRelTechDrop = 17;
const FontStyle kTitleFont{16, false, false};

struct Wraps {
    double name, type, description;
};

// The database and queue forms wrap all three texts alike, while a box breaks its description
// earlier than its name. measure() afterwards widens the shape to the widest text it gets back.
Wraps wraps_for(C4Form form) {
    switch (form) {
    case C4Form::Database:
        return {156, 156, 156};
    case C4Form::Queue:
        return {176, 176, 176};
    case C4Form::Box:
        break;
    }
    return {196, 196, 176};
}

const char* kind_title(C4Kind kind) {
    switch (kind) {
    case C4Kind::Person:
        return "Person";
    case C4Kind::System:
        return "Software System";
    case C4Kind::Container:
        return "Container";
    case C4Kind::Component:
        return "Component";
    }
    return "Software System";
}

// A block without lines counts as one, so a missing label still takes the room of a one-line
// label.
std::size_t line_count(const LabelBlock& block) {
    return std::max<std::size_t>(1, block.lines.size());
}

// The point is pulled to the nearest point of the inner rectangle lying one radius inside the
// edges, and must be within the radius of it. In a 100 by 40 rectangle with radius 12, (4, 4) is
// pulled to (12, 12), about 11.3 away, and is inside; (2, 2) is about 14.1 away and is outside.
bool in_rounded_rect(const Rect& r, double radius, Point p) {
    if (p.x < r.x || p.x > r.right() || p.y < r.y || p.y > r.bottom())
        return false;
    // A radius above half a side would cross the limits given to std::clamp, which requires the
    // lower one not to exceed the upper.
    radius = std::min({radius, r.width / 2, r.height / 2});
    double cx = std::clamp(p.x, r.x + radius, r.right() - radius);
    double cy = std::clamp(p.y, r.y + radius, r.bottom() - radius);
    return std::hypot(p.x - cx, p.y - cy) <= radius;
}

bool in_ellipse(Point c, double rx, double ry, Point p) {
    // A flat ellipse contains nothing, and the divisions below need radii above zero.
    if (rx <= 0 || ry <= 0)
        return false;
    double dx = (p.x - c.x) / rx, dy = (p.y - c.y) / ry;
    return dx * dx + dy * dy <= 1;
}

// The row-by-row placement of shapes and boundaries: each bounds object tracks the frame it
// has filled and the row being filled.
struct Bounds {
    double startx = 0, stopx = 0, starty = 0, stopy = 0;
    struct {
        double startx = 0, stopx = 0, starty = 0, stopy = 0;
        int count = 0; // kept across boundaries that share these bounds, as Mermaid does
    } next;
    double width_limit = kScreenWidth;

    // Collapses frame and row to one point, which insert() recognises as an empty row. The count
    // in next is left alone, so shapes of an earlier sibling still use up places in the first row
    // of the next one.
    void set(double x, double y) {
        startx = stopx = next.startx = next.stopx = x;
        starty = stopy = next.starty = next.stopy = y;
    }

    // Reserves a place for one shape and returns its top left corner. With a frame starting at x
    // 100 and shapes 216 wide, the first takes 150 to 366, the second 466 to 682 and the third 782
    // to 998; a fourth would end at 1314, past a limit of 1280, and starts a new row at 150.
    Point insert(double width, double height, int per_row) {
        ++next.count;
        double x0 = next.startx == next.stopx ? next.stopx + kMargin : next.stopx + 2 * kMargin;
        double x1 = x0 + width;
        double y0 = next.starty + 2 * kMargin;
        double y1 = y0 + height;
        // The shape has already been counted, so with four per row the fifth one wraps. The width
        // is not tested again after wrapping: a shape too wide for the limit stands at the start
        // of a row and widens the frame.
        if (x0 >= width_limit || x1 >= width_limit || next.count > per_row) {
            x0 = next.startx + kMargin;
            y0 = next.stopy + 2 * kMargin;
            next.stopx = x1 = x0 + width;
            // The old bottom must become the new row's top before stopy is overwritten with the
            // bottom of this shape.
            next.starty = next.stopy;
            next.stopy = y1 = y0 + height;
            next.count = 1;
        }
        startx = std::min(startx, x0);
        starty = std::min(starty, y0);
        stopx = std::max(stopx, x1);
        stopy = std::max(stopy, y1);
        next.startx = std::min(next.startx, x0);
        next.starty = std::min(next.starty, y0);
        next.stopx = std::max(next.stopx, x1);
        next.stopy = std::max(next.stopy, y1);
        return {x0, y0};
    }
};

// Measures in the constructor and places in run(). The diagram is held by reference and must
// outlive the object; run() moves the result out, so it is good for one call.
class C4Placer {
public:
    explicit C4Placer(const C4Diagram& diagram)
        : m_diagram(diagram) {
        m_out.elements.resize(diagram.elements.size());
        for (std::size_t i = 0; i < diagram.elements.size(); ++i)
            measure(i);
    }

    C4Layout run() {
        Bounds screen;
        screen.set(kDiagramMarginX, kDiagramMarginY);
        m_max_x = kDiagramMarginX;
        m_max_y = kDiagramMarginY;
        // The whole diagram is one unnamed boundary whose header ("global", "[global]") takes
        // room but is not drawn.
        Frame global{m_diagram.top_elements, m_diagram.top_boundaries, -1,
                     kBoundaryLabelY + kBoundaryLabelLine + kBoundaryTypeGap + kBoundaryTypeLine};
        place_frames(screen, {global});

        const double extra = m_diagram.title && !m_diagram.title->empty() ? kTitleRoom : 0;
        // The top edge lies above y 0 by the margin and the title room, and the height repeats
        // both, so the bottom edge is exactly m_max_y. With a title the top is -70, without one
        // -10.
        m_out.bounds = {0, -(kDiagramMarginY + extra), m_max_x + kDiagramMarginX,
                        m_max_y + kDiagramMarginY + extra};
        if (extra > 0) {
            m_out.title = layout_label(*m_diagram.title, LabelSyntax::Plain, kTitleFont);
            m_out.title_start = {
                std::max(0.0, (m_max_x - kDiagramMarginX) / 2 - 4 * kDiagramMarginX),
                kDiagramMarginY * 2};
            include({m_out.title_start.x, 0, m_out.title.width, 1});
        }
        relations();
        return std::move(m_out);
    }

private:
    struct Frame {
        const std::vector<std::size_t>& elements;
        const std::vector<std::size_t>& children;
        int boundary; // -1 for the whole diagram
        double header;
    };

    // Sizes one shape as if its box stood at the origin. Text tops are first computed within the
    // label block, then shifted by label_top into the shape; move_element() later shifts
    // everything into the diagram.
    void measure(std::size_t index) {
        const C4Element& e = m_diagram.elements[index];
        PlacedC4Element& p = m_out.elements[index];
        p.element = index;
        const Wraps wrap = wraps_for(e.kind == C4Kind::Person ? C4Form::Box : e.form);
        p.label = layout_label(e.label, LabelSyntax::Plain, kNameFont, wrap.name);
        std::string type = std::string("[") + kind_title(e.kind);
        if (!e.technology.empty())
            type += ": " + e.technology;
        type += "]";
        p.type = layout_label(type, LabelSyntax::Plain, kTypeFont, wrap.type);
        if (!e.description.empty())
            p.description =
                layout_label(e.description, LabelSyntax::Plain, kDescrFont, wrap.description);
        // Tops relative to the label block.
        const double name_step = kNameFont.size_px * 1.1;
        p.label_top = kNameTop;
        // A name of two lines moves the type line from 18.5 to 33.9, one step of 15.4 down.
        p.type_top = kTypeTop + double(line_count(p.label) - 1) * name_step;
        double content = p.type_top + double(line_count(p.type)) * p.type.line_step + kTypeTail;
        if (!p.description.empty()) {
            p.description_top =
                p.type_top + kDescrGap + double(line_count(p.type) - 1) * p.type.line_step;
            content = p.description_top +
                      double(line_count(p.description)) * p.description.line_step + kDescrTail;
        }
        const double text_width = std::max({p.label.width, p.type.width, p.description.width});
        const double width = std::max(kShapeWidth, text_width + 2 * kTextPadding);
        double label_top = 0;
        if (e.kind == C4Kind::Person) {
            const double body = content + 2 * kTextPadding;
            // The head is a circle of this radius whose centre lies 0.73 radii above the body's
            // top, so it reaches 1.73 radii above the body and 0.27 into it. c4_outline_contains()
            // relies on the same factors.
            p.head_radius = 0.23 * width;
            p.corner = std::min(0.45 * body, 0.177 * width);
            p.box = {0, 0, width, 1.73 * p.head_radius + body};
            p.body = {0, 1.73 * p.head_radius, width, body};
            label_top = p.body.y + kTextPadding;
            p.text_center_x = width / 2;
        } else if (e.form == C4Form::Database) {
            p.cap = (width / 2) / (2.5 + width / 50);
            const double straight = content + kTextPadding + p.cap;
            p.box = p.body = {0, 0, width, straight + 2 * p.cap};
            // This works out as 7.5 plus 2.5 caps, which is below the top rim, as that spans 2
            // caps.
            label_top = p.box.height / 2 - content / 2 + p.cap - 2.5;
            p.text_center_x = width / 2;
        } else if (e.form == C4Form::Queue) {
            const double height = content + kTextPadding / 2;
            // The database's formula with height in place of width: a height of 50 gives 25 / 3.5,
            // about 7.1. The box becomes three caps wider than width, and the text centre moves
            // one cap left of its middle.
            p.cap = (height / 2) / (2.5 + height / 50);
            const double straight = width + p.cap;
            p.box = p.body = {0, 0, straight + 2 * p.cap, height};
            label_top = kTextPadding / 4;
            p.text_center_x = p.box.width / 2 - p.cap;
        } else {
            p.box = p.body = {0, 0, width, content + 2 * kTextPadding};
            p.corner = kBoxCorner;
            label_top = kTextPadding;
            p.text_center_x = width / 2;
        }
        p.label_top += label_top;
        p.type_top += label_top;
        p.description_top += label_top;
    }

    // All coordinates set by measure() have to move together, so a new one must be added here too.
    // Radii, corners and caps are sizes and stay as measured.
    void move_element(std::size_t index, double x, double y) {
        PlacedC4Element& p = m_out.elements[index];
        p.box.x += x;
        p.box.y += y;
        p.body.x += x;
        p.body.y += y;
        p.text_center_x += x;
        p.label_top += y;
        p.type_top += y;
        p.description_top += y;
    }

    // Lays out label and type, fills in their centres relative to the frame's top and returns the
    // height they take. One line of each gives centres at 8 and 30 and a height of 46.
    double boundary_header(PlacedC4Boundary& placed, const C4Boundary& b) const {
        placed.label = layout_label(b.label, LabelSyntax::Plain, kBoundaryFont);
        double y = kBoundaryLabelY;
        placed.label_center_y = y;
        y += kBoundaryLabelLine * double(line_count(placed.label));
        if (!b.type.empty()) {
            placed.type = layout_label("[" + b.type + "]", LabelSyntax::Plain, kBoundaryTypeFont);
            y += kBoundaryTypeGap;
            // Lines of several are spread about this centre.
            placed.type_center_y = y;
            y += kBoundaryTypeLine * double(line_count(placed.type));
        }
        return y;
    }

    // Lays out sibling boundaries in rows below what parent already contains, growing parent
    // around each. One Bounds is reused for all siblings, so each later one in a row starts from
    // the right edge the previous one left. frames must not be empty and the row length must be at
    // least 1, as both serve as divisors.
    void place_frames(Bounds& parent, const std::vector<Frame>& frames) {
        Bounds current;
        const std::size_t per_row = std::size_t(m_diagram.boundaries_per_row);
        // Siblings share the limit: two of them under 1280 get 640, and their own children divide
        // that again.
        current.width_limit = parent.width_limit / double(std::min(per_row, frames.size()));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Frame& frame = frames[i];
            if (i == 0 || i % per_row == 0) {
                current.set(parent.startx + kDiagramMarginX,
                            parent.stopy + kDiagramMarginY + frame.header);
            } else {
                double x = current.stopx != current.startx ? current.stopx + kDiagramMarginX
                                                           : current.startx;
                current.set(x, current.starty);
            }
            if (!frame.elements.empty()) {
                for (std::size_t e : frame.elements) {
                    const Rect& box = m_out.elements[e].box;
                    Point at = current.insert(box.width, box.height, m_diagram.shapes_per_row);
                    move_element(e, at.x, at.y);
                }
                // insert() leaves the frame ending at the outermost shape edges, so the closing
                // margin is added here, before the children are placed below stopy.
                current.stopx += kMargin;
                current.stopy += kMargin;
            }
            if (!frame.children.empty()) {
                std::vector<Frame> children;
                std::vector<PlacedC4Boundary> headers(frame.children.size());
                children.reserve(frame.children.size());
                for (std::size_t k = 0; k < frame.children.size(); ++k) {
                    std::size_t child = frame.children[k];
                    const C4Boundary& b = m_diagram.boundaries[child];
                    headers[k].boundary = child;
                    double header = boundary_header(headers[k], b);
                    children.push_back({b.elements, b.children, int(child), header});
                    // The header is laid out early because its height is needed to place the
                    // child, then kept until the child's frame closes and its box is known.
                    m_headers[child] = std::move(headers[k]);
                }
                place_frames(current, children);
            }
            // By now the nested call has grown current around the children. Appending here puts
            // inner boundaries before the ones that contain them.
            if (frame.boundary >= 0) {
                PlacedC4Boundary placed = std::move(m_headers[std::size_t(frame.boundary)]);
                placed.box = {current.startx, current.starty, current.stopx - current.startx,
                              current.stopy - current.starty};
                placed.label_center_y += placed.box.y;
                placed.type_center_y += placed.box.y;
                m_out.boundaries.push_back(std::move(placed));
            }
            parent.stopy = std::max(current.stopy + kMargin, parent.stopy);
            parent.stopx = std::max(current.stopx + kMargin, parent.stopx);
            m_max_x = std::max(m_max_x, parent.stopx);
            m_max_y = std::max(m_max_y, parent.stopy);
        }
    }

    void relations() {
        const bool dynamic = m_diagram.keyword == "C4Dynamic";
        for (std::size_t i = 0; i < m_diagram.relations.size(); ++i) {
            const C4Relation& rel = m_diagram.relations[i];
            PlacedC4Relation placed;
            placed.relation = i;
            const PlacedC4Element& a = m_out.elements[rel.from];
            const PlacedC4Element& b = m_out.elements[rel.to];
            if (rel.from != rel.to) {
                // Doubled end points make the cubic a straight line from centre to centre, which
                // is then cut where it leaves one outline and enters the other.
                CubicPath path{{a.box.center(), a.box.center(), b.box.center(), b.box.center()}};
                const C4Element& ea = m_diagram.elements[rel.from];
                const C4Element& eb = m_diagram.elements[rel.to];
                clip_path_start(path, [&](Point p) { return c4_outline_contains(ea, a, p); });
                clip_path_end(path, [&](Point p) { return c4_outline_contains(eb, b, p); });
                placed.start = path.start();
                placed.end = path.end();
            } else {
                // A shape related to itself has no line to cut, so both ends sit at the middle of
                // the body's right edge.
                placed.start = placed.end = {a.body.right(), a.body.center().y};
            }
            const Point s = placed.start, z = placed.end;
            // The first relation stays a straight line. For a later one from (0, 0) to (100, 40)
            // the control point is (25, 20).
            if (i > 0)
                placed.control = Point{s.x + (z.x - s.x) / 4, (s.y + z.y) / 2};
            std::string text = rel.label;
            if (dynamic)
                text = std::to_string(i + 1) + ": " + text;
            if (!text.empty())
                placed.label = layout_label(text, LabelSyntax::Plain, kRelFont);
            if (!rel.technology.empty())
                placed.technology =
                    layout_label("[" + rel.technology + "]", LabelSyntax::Plain, kRelTechFont);
            // The texts start at the middle of the line and hang to its right.
            const Point mid{(s.x + z.x) / 2 + rel.offset_x, (s.y + z.y) / 2 + rel.offset_y};
            placed.label_center = {mid.x + placed.label.width / 2, mid.y};
            // Centred on the wider of the two texts, so under a longer label it stands below the
            // label's middle.
            placed.technology_center = {
                mid.x + std::max(placed.label.width, placed.technology.width) / 2,
                mid.y + kRelTechDrop};
            for (const auto& [block, c] : {std::pair{&placed.label, placed.label_center},
                                           std::pair{&placed.technology, placed.technology_center}})
                if (!block->empty())
                    include({c.x - block->width / 2, c.y - block->height / 2, block->width,
                             block->height});
            m_out.relations.push_back(std::move(placed));
        }
    }

    void include(const Rect& r) {
        Rect& b = m_out.bounds;
        double x0 = std::min(b.x, r.x), y0 = std::min(b.y, r.y);
        double x1 = std::max(b.right(), r.right()), y1 = std::max(b.bottom(), r.bottom());
        b = {x0, y0, x1 - x0, y1 - y0};
    }

    const C4Diagram& m_diagram;
    C4Layout m_out;
    std::map<std::size_t, PlacedC4Boundary> m_headers;
    double m_max_x = 0, m_max_y = 0;
};

} // namespace

// A person is the body or the head circle; a database or queue is the straight middle plus an
// ellipse at each end. The point must be in the same coordinates as placed.
bool c4_outline_contains(const C4Element& element, const PlacedC4Element& placed, Point p) {
    const Rect& r = placed.body;
    if (element.kind == C4Kind::Person)
        return in_rounded_rect(r, placed.corner, p) ||
               std::hypot(p.x - r.center().x, p.y - (r.y - 0.73 * placed.head_radius)) <=
                   placed.head_radius;
    switch (element.form) {
    case C4Form::Database:
        return (p.x >= r.x && p.x <= r.right() && p.y >= r.y + placed.cap &&
                p.y <= r.bottom() - placed.cap) ||
               in_ellipse({r.center().x, r.y + placed.cap}, r.width / 2, placed.cap, p) ||
               in_ellipse({r.center().x, r.bottom() - placed.cap}, r.width / 2, placed.cap, p);
    case C4Form::Queue:
        return (p.x >= r.x + placed.cap && p.x <= r.right() - placed.cap && p.y >= r.y &&
                p.y <= r.bottom()) ||
               in_ellipse({r.x + placed.cap, r.center().y}, placed.cap, r.height / 2, p) ||
               in_ellipse({r.right() - placed.cap, r.center().y}, placed.cap, r.height / 2, p);
    case C4Form::Box:
        break;
    }
    return in_rounded_rect(r, placed.corner, p);
}

C4Layout layout_c4(const C4Diagram& diagram) {
    return C4Placer(diagram).run();
}

// Writes one line per boundary, shape and relation in layout order, then the bounds, with
// coordinates rounded to whole px. Aliases are looked up by index, so layout must come from this
// same diagram.
std::string dump_c4_layout(const C4Diagram& diagram, const C4Layout& layout) {
    std::string out;
    char line[256];
    for (const PlacedC4Boundary& b : layout.boundaries) {
        std::snprintf(line, sizeof line, "boundary %s %.0f,%.0f %.0fx%.0f\n",
                      diagram.boundaries[b.boundary].alias.c_str(), b.box.x, b.box.y, b.box.width,
                      b.box.height);
        out += line;
    }
    for (const PlacedC4Element& e : layout.elements) {
        std::snprintf(line, sizeof line, "element %s %.0f,%.0f %.0fx%.0f\n",
                      diagram.elements[e.element].alias.c_str(), e.box.x, e.box.y, e.box.width,
                      e.box.height);
        out += line;
    }
    for (const PlacedC4Relation& r : layout.relations) {
        const C4Relation& rel = diagram.relations[r.relation];
        std::snprintf(line, sizeof line, "rel %s %s %.0f,%.0f -> %.0f,%.0f label %.0f,%.0f\n",
                      diagram.elements[rel.from].alias.c_str(),
                      diagram.elements[rel.to].alias.c_str(), r.start.x, r.start.y, r.end.x,
                      r.end.y, r.label_center.x, r.label_center.y);
        out += line;
    }
    std::snprintf(line, sizeof line, "bounds %.0f,%.0f %.0fx%.0f\n", layout.bounds.x,
                  layout.bounds.y, layout.bounds.width, layout.bounds.height);
    out += line;
    return out;
}

} // namespace mermaid
