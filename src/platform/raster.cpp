// SPDX-License-Identifier: GPL-3.0-or-later
// Lines, ellipses, arcs, boxes and the flood fill, on a page of colour indices.
#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace platform {
namespace {

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

inline void Plot(const Surface& s, int x, int y, uint8_t colour)
{
    if (s.clip.Contains(x, y)) s.pixels[static_cast<size_t>(y) * s.width + x] = colour;
}

// The plus-shaped pen of thick curves: the pixel and its four neighbours.
inline void PlotPen(const Surface& s, int x, int y, uint8_t colour, bool thick)
{
    Plot(s, x, y, colour);
    if (!thick) return;
    Plot(s, x - 1, y, colour);
    Plot(s, x + 1, y, colour);
    Plot(s, x, y - 1, colour);
    Plot(s, x, y + 1, colour);
}

void HorizontalRun(const Surface& s, int y, int xa, int xb, uint8_t colour)
{
    if (y < s.clip.y1 || y > s.clip.y2) return;
    xa = std::max(xa, s.clip.x1);
    xb = std::min(xb, s.clip.x2);
    if (xa > xb) return;
    std::memset(s.pixels + static_cast<size_t>(y) * s.width + xa, colour,
                static_cast<size_t>(xb - xa + 1));
}

// False when nothing of the box (x1, y1)-(x2, y2), grown by `margin`, is inside the clip box.
bool Touches(const ClipBox& clip, int x1, int y1, int x2, int y2, int margin)
{
    return std::max(x1, x2) + margin >= clip.x1 && std::min(x1, x2) - margin <= clip.x2 &&
           std::max(y1, y2) + margin >= clip.y1 && std::min(y1, y2) - margin <= clip.y2;
}

// True when the outline cannot reach the clip box: the box lies wholly
// inside the ellipse, at least three pixels in from it (room for rounding and
// the thick pen), as it does for a huge circle round a small viewport. A
// point at the fraction f of the way out from the centre is at least
// (1 - f) x the smaller radius from the outline.
bool ClipInsideEllipse(const ClipBox& clip, int cx, int cy, int rx, int ry)
{
    const int smaller = std::min(rx, ry);
    if (smaller <= 3) return false;
    const double limit = 1.0 - 3.0 / smaller;
    for (int x : {clip.x1, clip.x2}) {
        for (int y : {clip.y1, clip.y2}) {
            const double u = static_cast<double>(x - cx) / rx;
            const double v = static_cast<double>(y - cy) / ry;
            if (u * u + v * v >= limit * limit) return false;
        }
    }
    return true;
}

// Calls plot(x, y) for the outline of the quarter ellipse x, y >= 0, from
// (0, ry) to (rx, 0), each pixel once and each next to the one before. The
// midpoint rule picks the pixel nearer the curve; the decision terms are
// updated step by step and stay far below 64-bit range for radii up to 65535,
// where the full equation would not.
template <typename PlotFn>
void QuarterEllipse(int64_t rx, int64_t ry, PlotFn plot)
{
    const int64_t a2 = rx * rx;
    const int64_t b2 = ry * ry;
    int64_t x = 0;
    int64_t y = ry;
    // Four times the ellipse equation at the midpoint (x + 1, y - 1/2).
    int64_t d = 4 * b2 - 4 * a2 * ry + a2;
    while (b2 * x < a2 * y) {  // slope still flatter than 45 degrees
        plot(static_cast<int>(x), static_cast<int>(y));
        const bool step_y = d >= 0;
        d += 4 * b2 * (2 * x + 3);
        if (step_y) {
            d -= 8 * a2 * (y - 1);
            --y;
        }
        ++x;
    }
    // Now four times the equation at the midpoint (x + 1/2, y - 1).
    d += b2 * (-4 * x - 3) + a2 * (3 - 4 * y);
    int64_t last_x = x;
    while (y >= 0) {
        plot(static_cast<int>(x), static_cast<int>(y));
        last_x = x;
        const bool step_x = d <= 0;
        d += 4 * a2 * (3 - 2 * y);
        if (step_x) {
            d += b2 * (8 * x + 8);
            ++x;
        }
        --y;
    }
    // A very flat ellipse can reach the axis short of rx.
    for (int64_t rest = last_x + 1; rest <= rx; ++rest) plot(static_cast<int>(rest), 0);
}

// The whole outline in counter-clockwise order as the screen shows it,
// starting at three o'clock, relative to the centre (y grows downwards).
// Only the upper right quarter is stored; the other three are its mirror
// images, each starting on its axis.
class Outline {
   public:
    Outline(int rx, int ry, std::vector<RasterPoint>& quarter) : quarter_(quarter)
    {
        quarter.clear();
        QuarterEllipse(rx, ry, [&](int x, int y) { quarter.push_back({x, -y}); });
        std::reverse(quarter.begin(), quarter.end());  // (rx, 0) .. (0, -ry)
        side_ = quarter.size() - 1;
    }
    size_t Size() const { return side_ == 0 ? 1 : 4 * side_; }
    RasterPoint operator[](size_t i) const
    {
        if (side_ == 0) return quarter_[0];
        const size_t k = i % side_;
        switch (i / side_) {
            case 0:
                return quarter_[k];  // upper right, from three o'clock
            case 1:
                return Mirror(quarter_[side_ - k], -1, 1);  // upper left, from twelve
            case 2:
                return Mirror(quarter_[k], -1, -1);  // lower left, from nine
            default:
                return Mirror(quarter_[side_ - k], 1, -1);  // lower right, from six
        }
    }

   private:
    static RasterPoint Mirror(RasterPoint p, int sx, int sy) { return {p.x * sx, p.y * sy}; }
    const std::vector<RasterPoint>& quarter_;
    size_t side_ = 0;
};

// The angle of an outline point on its ellipse, 0 to 360 degrees: the angle
// of the point on the unit circle that the ellipse maps onto it.
double OutlineAngle(RasterPoint p, int rx, int ry)
{
    const double ux = rx > 0 ? static_cast<double>(p.x) / rx : 0.0;
    const double uy = ry > 0 ? -static_cast<double>(p.y) / ry : 0.0;  // screen y is downwards
    const double deg = std::atan2(uy, ux) / DegreesToRadians;
    return deg < 0 ? deg + 360.0 : deg;
}

// Index of the outline point whose angle is nearest `deg` (0 to 360). The
// outline runs counter-clockwise from three o'clock, so its angles rise
// along it and a binary search finds the two points either side.
size_t NearestToAngle(const Outline& outline, int rx, int ry, double deg)
{
    size_t lo = 1;
    size_t hi = outline.Size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (OutlineAngle(outline[mid], rx, ry) < deg)
            lo = mid + 1;
        else
            hi = mid;
    }
    const size_t after = lo == outline.Size() ? 0 : lo;
    const double after_deg = after == 0 ? 360.0 : OutlineAngle(outline[after], rx, ry);
    const double before_deg = OutlineAngle(outline[lo - 1], rx, ry);
    return after_deg - deg < deg - before_deg ? after : lo - 1;
}

// --- Bit masks of the flood fill -------------------------------------------

inline int LowestBit(uint64_t v)
{
    return __builtin_ctzll(v);
}
inline int HighestBit(uint64_t v)
{
    return 63 - __builtin_clzll(v);
}
// The bits of a word from position `from` up, and up to position `to`, both 0 .. 63.
inline uint64_t BitsFrom(unsigned from)
{
    return ~uint64_t{0} << from;
}
inline uint64_t BitsTo(unsigned to)
{
    return ~uint64_t{0} >> (63 - to);
}
// Sets the bits left .. right of a row's words.
void SetBits(uint64_t* words, int left, int right)
{
    const size_t first = static_cast<size_t>(left) / 64;
    const size_t last = static_cast<size_t>(right) / 64;
    const uint64_t low = BitsFrom(static_cast<unsigned>(left) % 64);
    const uint64_t high = BitsTo(static_cast<unsigned>(right) % 64);
    if (first == last) {
        words[first] |= low & high;
        return;
    }
    words[first] |= low;
    for (size_t w = first + 1; w < last; ++w) words[w] = ~uint64_t{0};
    words[last] |= high;
}

// Bit i set when p[i] differs from `border`, for the 8 bytes from p: each byte's high bit is
// made the "not zero" flag of the byte XORed with the border, and one multiplication gathers
// the eight flags into the top byte.
inline uint64_t OpenBits8(const uint8_t* p, uint8_t border)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte i of a word is pixel i");
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t v = 0;
    std::memcpy(&v, p, 8);
    v ^= 0x0101010101010101ull * border;
    const uint64_t nonzero = (((v & Low7) + Low7) | v) & ~Low7;
    return ((nonzero >> 7) * 0x0102040810204080ull) >> 56;
}

// The same for the 64 bytes from p, sixteen at a time where the processor can.
inline uint64_t OpenBits64(const uint8_t* p, uint8_t border)
{
    uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i b = _mm_set1_epi8(static_cast<char>(border));
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, b)));
        bits |= uint64_t{~equal & 0xFFFFu} << (16 * k);
    }
#elif defined(__wasm_simd128__)
    const v128_t b = wasm_i8x16_splat(static_cast<int8_t>(border));
    for (int k = 0; k < 4; ++k) {
        const v128_t v = wasm_v128_load(p + 16 * k);
        bits |= uint64_t{wasm_i8x16_bitmask(wasm_i8x16_ne(v, b))} << (16 * k);
    }
#else
    for (int k = 0; k < 8; ++k) bits |= OpenBits8(p + 8 * k, border) << (8 * k);
#endif
    return bits;
}

// The open bits of the last `n` (1 .. 63) pixels of a row, from p.
uint64_t OpenBitsTail(const uint8_t* p, int n, uint8_t border)
{
    uint64_t bits = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) bits |= OpenBits8(p + i, border) << i;
    for (; i < n; ++i) bits |= uint64_t{p[i] != border} << i;
    return bits;
}

// The open mask of a row of `width` pixels; the bits past its end are clear.
void OpenMaskPortable(const uint8_t* row, int width, uint8_t border, uint64_t* out)
{
    int w = 0;
    for (; (w + 1) * 64 <= width; ++w) out[w] = OpenBits64(row + w * 64, border);
    if (w * 64 < width) out[w] = OpenBitsTail(row + w * 64, width - w * 64, border);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Thirty-two pixels at a time on the processors that have AVX2, chosen when the program starts.
__attribute__((target("avx2"))) void OpenMaskAvx2(const uint8_t* row, int width, uint8_t border,
                                                  uint64_t* out)
{
    const __m256i b = _mm256_set1_epi8(static_cast<char>(border));
    int w = 0;
    for (; (w + 1) * 64 <= width; ++w) {
        const uint8_t* p = row + w * 64;
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const auto equal_lo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, b)));
        const auto equal_hi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, b)));
        out[w] = ~(uint64_t{equal_hi} << 32 | equal_lo);
    }
    if (w * 64 < width) out[w] = OpenBitsTail(row + w * 64, width - w * 64, border);
}
const bool HasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void OpenMask(const uint8_t* row, int width, uint8_t border, uint64_t* out)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (HasAvx2) {
        OpenMaskAvx2(row, width, border, out);
        return;
    }
#endif
    OpenMaskPortable(row, width, border, out);
}

// A fill paint laid out for copying: each pattern row repeated across 64 + 8 bytes, so that a
// run starting at any column copies whole blocks of 64 from the right phase.
class PaintRows {
   public:
    explicit PaintRows(const FillPaint& paint) : solid_(paint.solid), colour_(paint.colours[0][0])
    {
        if (solid_) return;
        for (size_t r = 0; r < 8; ++r)
            for (size_t i = 0; i < rows_[r].size(); ++i) rows_[r][i] = paint.colours[r][i & 7];
    }
    // Paints the pixels xa .. xb of row y, all inside the page.
    void Paint(const Surface& s, int y, int xa, int xb) const
    {
        uint8_t* out = s.pixels + static_cast<size_t>(y) * s.width + xa;
        size_t n = static_cast<size_t>(xb - xa + 1);
        if (solid_) {
            std::memset(out, colour_, n);
            return;
        }
        const uint8_t* from = rows_[static_cast<size_t>(y & 7)].data() + (xa & 7);
        for (; n >= 64; n -= 64, out += 64) std::memcpy(out, from, 64);
        std::memcpy(out, from, n);
    }

   private:
    bool solid_;
    uint8_t colour_;
    std::array<std::array<uint8_t, 64 + 8>, 8> rows_{};
};

}  // namespace

FillPaint MakeFillPaint(const std::array<uint8_t, 8>& pattern, uint8_t colour)
{
    FillPaint paint;
    paint.solid = true;
    for (size_t row = 0; row < 8; ++row) {
        for (size_t col = 0; col < 8; ++col) {
            const bool set = (pattern[row] & (0x80u >> col)) != 0;
            paint.colours[row][col] = set ? colour : 0;
            if (paint.colours[row][col] != paint.colours[0][0]) paint.solid = false;
        }
    }
    return paint;
}

// A solid thin line of `major` (at least 1) + 1 pixels from `at`, wholly inside the clip box,
// the same pixels as RasterLine's error-term stepping: that puts pixel i at minor position
// floor((2 minor i + major - 1) / (2 major)). Here that runs in 32.32 fixed point, rounded up:
// never below the exact value, and less than major x 2^-32 above it, while an exact value that
// is not whole is at least 1 / (2 major) short of the next whole number; on any page those
// floors agree. A step across is then the carry out of the fraction, so each pixel's offset
// waits on one add, where the error term's choice waits on two.
void SolidLineInside(uint8_t* at, int major, int minor, std::ptrdiff_t major_step,
                     std::ptrdiff_t minor_offset, uint8_t colour)
{
    const auto major_u = static_cast<uint64_t>(major);
    const uint64_t step = ((static_cast<uint64_t>(minor) << 32) + major_u - 1) / major_u;
    auto fraction = static_cast<uint32_t>(
        ((static_cast<uint64_t>(major - 1) << 32) + 2 * major_u - 1) / (2 * major_u));
    const auto fraction_step = static_cast<uint32_t>(step);
    // A line at 45 degrees steps across on every pixel, with no fraction.
    const std::ptrdiff_t straight = major_step + (step >> 32 != 0 ? minor_offset : 0);
    const std::ptrdiff_t diagonal = straight + minor_offset;
    for (int i = 0; i < major; ++i) {
        *at = colour;
        const uint32_t before = fraction;
        fraction += fraction_step;
        at += fraction < before ? diagonal : straight;
    }
    *at = colour;
}

void RasterLine(const Surface& s, int x1, int y1, int x2, int y2, uint8_t colour, uint16_t pattern,
                bool thick)
{
    const int margin = thick ? 1 : 0;
    if (s.clip.Empty() || !Touches(s.clip, x1, y1, x2, y2, margin)) return;
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const bool x_major = dx >= dy;
    if (pattern == 0xFFFF && y1 == y2) {
        for (int off = -margin; off <= margin; ++off)
            HorizontalRun(s, y1 + off, std::min(x1, x2), std::max(x1, x2), colour);
        return;
    }
    // Always step forwards along the main axis, so both orders give one line.
    if (x_major ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int major = x_major ? dx : dy;
    const int minor = x_major ? dy : dx;
    const int minor_step = x_major ? (y2 >= y1 ? 1 : -1) : (x2 >= x1 ? 1 : -1);
    int d = 2 * minor - major;
    const int grown_x1 = std::min(x1, x2) - (x_major ? 0 : margin);
    const int grown_x2 = std::max(x1, x2) + (x_major ? 0 : margin);
    const int grown_y1 = std::min(y1, y2) - (x_major ? margin : 0);
    const int grown_y2 = std::max(y1, y2) + (x_major ? margin : 0);
    if (s.clip.Contains(grown_x1, grown_y1) && s.clip.Contains(grown_x2, grown_y2)) {
        // Wholly inside the clip box: one offset steps along the page, nothing is checked.
        const std::ptrdiff_t width = s.width;
        const std::ptrdiff_t major_step = x_major ? 1 : width;
        const std::ptrdiff_t minor_offset = x_major ? minor_step * width : minor_step;
        const std::ptrdiff_t across = x_major ? width : 1;  // the thick line's side pixels
        std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y1) * width + x1;
        if (pattern == 0xFFFF && !thick && major > 0) {
            // The common solid line.
            SolidLineInside(s.pixels + at, major, minor, major_step, minor_offset, colour);
            return;
        }
        for (int i = 0; i <= major; ++i) {
            if ((pattern >> (15 - (i & 15)) & 1) != 0) {
                s.pixels[at] = colour;
                if (thick) {
                    s.pixels[at - across] = colour;
                    s.pixels[at + across] = colour;
                }
            }
            if (i == major) break;
            if (d > 0) {
                at += minor_offset;
                d -= 2 * major;
            }
            d += 2 * minor;
            at += major_step;
        }
        return;
    }
    int x = x1;
    int y = y1;
    for (int i = 0; i <= major; ++i) {
        if ((pattern >> (15 - (i & 15)) & 1) != 0) {
            Plot(s, x, y, colour);
            if (thick) {
                if (x_major) {
                    Plot(s, x, y - 1, colour);
                    Plot(s, x, y + 1, colour);
                } else {
                    Plot(s, x - 1, y, colour);
                    Plot(s, x + 1, y, colour);
                }
            }
        }
        if (d > 0) {
            if (x_major)
                y += minor_step;
            else
                x += minor_step;
            d -= 2 * major;
        }
        d += 2 * minor;
        if (x_major)
            ++x;
        else
            ++y;
    }
}

void RasterEllipse(const Surface& s, int cx, int cy, int rx, int ry, uint8_t colour, bool thick)
{
    const int margin = thick ? 1 : 0;
    if (s.clip.Empty() || !Touches(s.clip, cx - rx, cy - ry, cx + rx, cy + ry, margin) ||
        ClipInsideEllipse(s.clip, cx, cy, rx, ry))
        return;
    QuarterEllipse(rx, ry, [&](int x, int y) {
        PlotPen(s, cx + x, cy - y, colour, thick);
        PlotPen(s, cx - x, cy - y, colour, thick);
        PlotPen(s, cx + x, cy + y, colour, thick);
        PlotPen(s, cx - x, cy + y, colour, thick);
    });
}

ArcEnds RasterEllipseArc(const Surface& s, int cx, int cy, int rx, int ry, int start_deg,
                         int end_deg, uint8_t colour, bool thick, std::vector<RasterPoint>& quarter)
{
    const int start = (start_deg % 360 + 360) % 360;
    int sweep = ((end_deg % 360 + 360) % 360) - start;
    if (sweep < 0) sweep += 360;
    if (sweep == 0 && start_deg != end_deg) sweep = 360;

    const Outline outline(rx, ry, quarter);
    const size_t n = outline.Size();
    const size_t first = NearestToAngle(outline, rx, ry, start);
    const size_t last =
        sweep == 360 ? first : NearestToAngle(outline, rx, ry, (start + sweep) % 360);
    size_t count = (last + n - first) % n + 1;
    // A whole turn, or a long arc on so small an ellipse that both ends fall on one pixel.
    if (sweep == 360 || (count == 1 && sweep > 180)) count = n;
    const int margin = thick ? 1 : 0;
    if (!s.clip.Empty() && Touches(s.clip, cx - rx, cy - ry, cx + rx, cy + ry, margin) &&
        !ClipInsideEllipse(s.clip, cx, cy, rx, ry)) {
        for (size_t k = 0, i = first; k < count; ++k, i = i + 1 == n ? 0 : i + 1) {
            const RasterPoint p = outline[i];
            PlotPen(s, cx + p.x, cy + p.y, colour, thick);
        }
    }
    const RasterPoint a = outline[first];
    const RasterPoint b = outline[last];
    return {{cx + a.x, cy + a.y}, {cx + b.x, cy + b.y}};
}

void RasterBox(const Surface& s, int x1, int y1, int x2, int y2, const FillPaint& paint)
{
    const int xa = std::max(std::min(x1, x2), s.clip.x1);
    const int xb = std::min(std::max(x1, x2), s.clip.x2);
    const int ya = std::max(std::min(y1, y2), s.clip.y1);
    const int yb = std::min(std::max(y1, y2), s.clip.y2);
    if (xa > xb) return;
    const PaintRows rows(paint);
    for (int y = ya; y <= yb; ++y) rows.Paint(s, y, xa, xb);
}

void RasterFloodFill(const Surface& s, int x, int y, uint8_t border, const FillPaint& paint,
                     FillScratch& scratch)
{
    const ClipBox& c = s.clip;
    if (!c.Contains(x, y) || s.pixels[static_cast<size_t>(y) * s.width + x] == border) return;
    const int width = c.x2 - c.x1 + 1;
    const int height = c.y2 - c.y1 + 1;
    const size_t words = static_cast<size_t>(width + 63) / 64;
    const size_t all_words = words * static_cast<size_t>(height);
    if (scratch.open.size() < all_words) scratch.open.resize(all_words);
    scratch.reached.assign(all_words, 0);
    scratch.row_built.assign(static_cast<size_t>(height), 0);
    uint64_t* const open = scratch.open.data();
    uint64_t* const reached = scratch.reached.data();
    auto row_words = [&](uint64_t* masks, int r) { return masks + static_cast<size_t>(r) * words; };
    // A row's open mask is built the first time the fill comes next to it.
    auto build = [&](int r) {
        if (scratch.row_built[static_cast<size_t>(r)] != 0) return;
        scratch.row_built[static_cast<size_t>(r)] = 1;
        const uint8_t* row = s.pixels + static_cast<size_t>(c.y1 + r) * s.width + c.x1;
        OpenMask(row, width, border, row_words(open, r));
    };
    const PaintRows rows(paint);

    // Each seed starts a run of its row; the run is widened to its full extent a word at a
    // time, marked reached and painted, and every free stretch just above and below it becomes
    // a seed. The masks come from the page as it was, so the paint cannot change the area.
    auto& seeds = scratch.seeds;
    seeds.clear();
    seeds.push_back({x - c.x1, y - c.y1});
    build(y - c.y1);
    while (!seeds.empty()) {
        const FillSeed seed = seeds.back();
        seeds.pop_back();
        const int r = seed.y;
        const uint64_t* open_row = row_words(open, r);
        uint64_t* reached_row = row_words(reached, r);
        auto free_at = [&](size_t w) { return open_row[w] & ~reached_row[w]; };
        const size_t seed_word = static_cast<size_t>(seed.x) / 64;
        const unsigned seed_bit = static_cast<unsigned>(seed.x) % 64;
        const uint64_t seed_free = free_at(seed_word);
        if ((seed_free >> seed_bit & 1) == 0) continue;
        // Leftwards: the nearest taken bit below the seed's.
        int left = 0;
        {
            size_t w = seed_word;
            uint64_t taken = seed_bit == 0 ? 0 : ~seed_free & BitsTo(seed_bit - 1);
            while (taken == 0 && w > 0) taken = ~free_at(--w);
            if (taken != 0) left = static_cast<int>(w * 64) + HighestBit(taken) + 1;
        }
        // Rightwards: the nearest taken bit above it (the bits past the clip box are never open).
        int right = 0;
        {
            size_t w = seed_word;
            uint64_t taken = ~seed_free & BitsFrom(seed_bit);
            while (taken == 0 && w + 1 < words) taken = ~free_at(++w);
            right = taken != 0 ? static_cast<int>(w * 64) + LowestBit(taken) - 1 : width - 1;
        }
        SetBits(reached_row, left, right);
        rows.Paint(s, c.y1 + r, c.x1 + left, c.x1 + right);
        // One seed for each free stretch of [from, to] in row nr, found next to the run
        // [pl, pr] of row p; a stretch that goes on from one word into the next is seeded once.
        auto seed_stretches = [&](int nr, int from, int to, int p, int pl, int pr) {
            if (from > to) return;
            const size_t first = static_cast<size_t>(from) / 64;
            const size_t last = static_cast<size_t>(to) / 64;
            const uint64_t* next_open = row_words(open, nr);
            const uint64_t* next_reached = row_words(reached, nr);
            const uint64_t low = BitsFrom(static_cast<unsigned>(from) % 64);
            const uint64_t high = BitsTo(static_cast<unsigned>(to) % 64);
            uint64_t stretch_goes_on = 0;
            for (size_t w = first; w <= last; ++w) {
                uint64_t free_bits = next_open[w] & ~next_reached[w];
                if (w == first) free_bits &= low;
                if (w == last) free_bits &= high;
                uint64_t bits = free_bits;
                if (stretch_goes_on != 0) bits &= bits + 1;  // drops a stretch from bit 0
                stretch_goes_on = free_bits >> 63;
                while (bits != 0) {
                    const int bit = LowestBit(bits);
                    seeds.push_back({static_cast<int>(w * 64) + bit, nr, p, pl, pr});
                    bits &= bits + (uint64_t{1} << bit);  // drops the stretch from `bit`
                }
            }
        };
        // True when row nr's free pixels around [from, to] are exactly that run.
        auto same_run = [&](int nr, int from, int to) {
            const uint64_t* next_open = row_words(open, nr);
            const uint64_t* next_reached = row_words(reached, nr);
            auto is_free = [&](int bit) {
                const size_t w = static_cast<size_t>(bit) / 64;
                return (next_open[w] & ~next_reached[w]) >> (static_cast<unsigned>(bit) % 64) & 1;
            };
            if ((from > 0 && is_free(from - 1) != 0) || (to + 1 < width && is_free(to + 1) != 0))
                return false;
            const size_t first = static_cast<size_t>(from) / 64;
            const size_t last = static_cast<size_t>(to) / 64;
            for (size_t w = first; w <= last; ++w) {
                uint64_t range = ~uint64_t{0};
                if (w == first) range &= BitsFrom(static_cast<unsigned>(from) % 64);
                if (w == last) range &= BitsTo(static_cast<unsigned>(to) % 64);
                if ((next_open[w] & ~next_reached[w] & range) != range) return false;
            }
            return true;
        };
        const int away = seed.parent_y == r - 1 ? 1 : seed.parent_y == r + 1 ? -1 : 0;
        for (int nr = r - 1; nr <= r + 1; nr += 2) {
            if (nr < 0 || nr >= height) continue;
            build(nr);
            if (nr == seed.parent_y) {
                // The parent run is all reached: only what this run has past its ends is new.
                seed_stretches(nr, left, std::min(right, seed.parent_left - 1), r, left, right);
                seed_stretches(nr, std::max(left, seed.parent_right + 1), right, r, left, right);
                continue;
            }
            if (away == 0) {
                seed_stretches(nr, left, right, r, left, right);
                continue;
            }
            // Away from the parent, rows whose run is this one's exactly follow at once, with no
            // seed and no search: they have nothing new next to the rows before them. The
            // first row that differs is seeded as usual.
            int before = r;
            int row = nr;
            while (true) {
                if (!same_run(row, left, right)) {
                    seed_stretches(row, left, right, before, left, right);
                    break;
                }
                SetBits(row_words(reached, row), left, right);
                rows.Paint(s, c.y1 + row, c.x1 + left, c.x1 + right);
                before = row;
                row += away;
                if (row < 0 || row >= height) break;
                build(row);
            }
        }
    }
}

}  // namespace platform
