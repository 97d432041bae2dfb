/*
 * Stores vertices as rows of doubles in one flat array and edits, copies, transforms and measures
 * them. Ranges are settled first, by normalizeRange, checkVertex or checkedCopy, and the element
 * offsets computed by at() rely on that. Copies with a matrix go through transformRange, which can
 * write doubles, floats for upload or both in a single pass. The colour methods depend on
 * mPremultipliedAlpha: when it is set, the stored channels are already multiplied by the stored
 * alpha, so a change of alpha has to rewrite them too.
 */
#include "velmora/utils/VertexData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Number.h"
#include "velmora/native/RangeError.h"
#include "velmora/utils/MathUtil.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/appendFixed.h"

namespace velmora::utils {

namespace {

constexpr std::size_t STRIDE = VertexData::ELEMENTS_PER_VERTEX;
// Alpha follows directly after the three colour channels.
constexpr std::size_t ALPHA = VertexData::COLOR_OFFSET + 3;
// The smallest alpha that is stored together with a colour, so that a
// premultiplied colour can still be read back.
constexpr double MIN_ALPHA = 0.001;

std::size_t at(std::int32_t vertexID) {
    // Vertex 3 starts at element 24 with a stride of 8. A negative id would wrap to a huge offset,
    // so callers rule it out first.
    return static_cast<std::size_t>(vertexID) * STRIDE;
}

std::string toFixed(double value, int digits) {
    std::string text;
    appendFixed(text, value, digits);
    return text;
}

std::string outOfRange(std::int64_t first, std::int64_t count, std::int32_t numVertices) {
    // The last vertex is included in the text: first 3 with count 4 reads "3 to 6".
    return "Vertices " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
           " lie outside the " + std::to_string(numVertices) + " vertices of the data";
}

// The raising ends of the range checks, out of line: batching runs the
// checks for every quad.
[[noreturn, gnu::cold, gnu::noinline]] void raiseOutOfRange(std::int64_t first, std::int64_t count,
                                                            std::int32_t numVertices) {
    throw native::RangeError(outOfRange(first, count, numVertices));
}

// Where the values of numVertices vertices from vertexID lie in floats (a
// store's layout); RangeError when they do not fit.
float* floatsAt(std::span<float> floats, std::int32_t vertexID, std::int32_t numVertices) {
    // The sign is tested first because at() cannot take a negative id. With 40 floats and a stride
    // of 8, four vertices fit from vertex 1 (8 + 32) but not from vertex 2 (16 + 32).
    if (vertexID < 0 || floats.size() < at(vertexID) + at(numVertices)) {
        raiseOutOfRange(vertexID, numVertices, static_cast<std::int32_t>(floats.size() / STRIDE));
    }
    return floats.data() + at(vertexID);
}

[[noreturn, gnu::cold, gnu::noinline]] void raiseNoRangeStart(std::int32_t vertexID,
                                                              std::int32_t numVertices) {
    throw native::RangeError("Vertex " + std::to_string(vertexID) +
                             " does not start a range of the " + std::to_string(numVertices) +
                             " vertices of the data");
}

}  // namespace

VertexData::VertexData(std::int32_t numVertices, bool premultipliedAlpha)
    : mPremultipliedAlpha(premultipliedAlpha) {
    // A bad count raises from here, so no object comes into being.
    setNumVertices(numVertices);
}

void VertexData::checkVertex(std::int32_t vertexID) const {
    if (vertexID < 0 || vertexID >= mNumVertices) {
        throw native::RangeError("Vertex " + std::to_string(vertexID) + " lies outside the " +
                                 std::to_string(mNumVertices) + " vertices of the data");
    }
}

std::int32_t VertexData::normalizeRange(std::int32_t vertexID, std::int32_t numVertices) const {
    // A start equal to the vertex count is allowed and gives an empty range. With 10 vertices,
    // start 4 and count -1 gives 6, start 8 and count 5 gives 2, start 10 gives 0, and start 11
    // raises.
    if (vertexID < 0 || vertexID > mNumVertices) raiseNoRangeStart(vertexID, mNumVertices);
    // Summed in 64 bits, so that a large count cannot wrap.
    if (numVertices < 0 || std::int64_t{vertexID} + numVertices > mNumVertices) {
        numVertices = mNumVertices - vertexID;
    }
    return numVertices;
}

void VertexData::setNumVertices(std::int32_t value) {
    if (value < 0 || value > MAX_NUM_VERTICES) {
        throw native::RangeError("Invalid vertex count " + std::to_string(value));
    }
    mRawData.resize(at(value), 0.0);
    // New vertices are all zeros but for an alpha of 1. mNumVertices still holds the old count
    // here, so existing alphas are kept: growing from 2 to 4 touches vertices 2 and 3 only, and
    // shrinking starts past the end and touches none.
    for (std::size_t i = at(mNumVertices) + ALPHA; i < mRawData.size(); i += STRIDE) {
        mRawData[i] = 1.0;
    }
    mNumVertices = value;
}

std::shared_ptr<VertexData> VertexData::clone(std::int32_t vertexID,
                                              std::int32_t numVertices) const {
    numVertices = normalizeRange(vertexID, numVertices);
    auto result = std::make_shared<VertexData>(0, mPremultipliedAlpha);
    // Filled directly rather than through setNumVertices, which would first write default values;
    // the count therefore has to be set by hand below.
    result->mRawData.assign(mRawData.begin() + at(vertexID),
                            mRawData.begin() + at(vertexID + numVertices));
    result->mNumVertices = numVertices;
    return result;
}

void VertexData::copyTo(VertexData& targetData, std::int32_t targetVertexID, std::int32_t vertexID,
                        std::int32_t numVertices) const {
    // A null matrix selects the plain copy. Values go over as they stand, and the target keeps its
    // own premultiplied flag, so nothing is converted between the two alpha modes.
    copyTransformedTo(targetData, targetVertexID, nullptr, vertexID, numVertices);
}

namespace {

// MatrixUtil::transformCoords written out (the same operations in the same
// order): batching runs this for every vertex of every frame. Within one
// store the ranges may overlap: the loop runs backwards when the target lies
// behind the source within its range. Without a target only the floats are
// written.
template <class M>
[[gnu::always_inline]] inline void transformRange(const M& m, const double* source, double* target,
                                                  std::size_t count, float* floats = nullptr) {
    // Held in locals, because writes through target are doubles too and the compiler might
    // otherwise have to reload the matrix after each one. count is in elements, not vertices, and
    // is a multiple of STRIDE.
    const double a = m.a, b = m.b, c = m.c, d = m.d, tx = m.tx, ty = m.ty;
    // A whole vertex is read before it is written, so the copy is one block
    // move each way.
#if defined(__SSE2__)
    // In pairs, as the conversion to floats takes them.
    static_assert(STRIDE == 8);
    const auto copyVertex = [&](std::size_t offset) {
        const double* from = source + offset;
        const double x = from[0];
        const double y = from[1];
        // The unaligned loads and stores put no 16-byte alignment demand on the arrays or on where
        // a range starts.
        const __m128d rest0 = _mm_loadu_pd(from + 2);
        const __m128d rest1 = _mm_loadu_pd(from + 4);
        const __m128d rest2 = _mm_loadu_pd(from + 6);
        // _mm_set_pd takes the high half first, so y is written before x here and still lands
        // behind it in memory. With a 2, d 3, b and c 0, tx 10 and ty 20, the point (1, 4) becomes
        // (12, 32).
        const __m128d position = _mm_set_pd(ty + (d * y + b * x), tx + (a * x + c * y));
        if (target) {
            double* to = target + offset;
            _mm_storeu_pd(to, position);
            _mm_storeu_pd(to + 2, rest0);
            _mm_storeu_pd(to + 4, rest1);
            _mm_storeu_pd(to + 6, rest2);
        }
        if (floats) {
            // Each conversion leaves two floats in the low half of its register, and movelh joins
            // two such halves into four floats in storage order.
            _mm_storeu_ps(floats + offset,
                          _mm_movelh_ps(_mm_cvtpd_ps(position), _mm_cvtpd_ps(rest0)));
            _mm_storeu_ps(floats + offset + 4,
                          _mm_movelh_ps(_mm_cvtpd_ps(rest1), _mm_cvtpd_ps(rest2)));
        }
    };
#else
    const auto copyVertex = [&](std::size_t offset) {
        std::array<double, STRIDE> v;
        std::memcpy(v.data(), source + offset, sizeof v);
        const double x = v[0];
        const double y = v[1];
        v[0] = tx + (a * x + c * y);
        v[1] = ty + (d * y + b * x);
        if (target) std::memcpy(target + offset, v.data(), sizeof v);
        if (floats) {
            for (std::size_t i = 0; i < STRIDE; ++i)
                floats[offset + i] = static_cast<float>(v[i]);
        }
    };
#endif
    // Forwards unless the target overlaps the source from behind: the
    // memory's prefetcher follows an ascending walk best.
    if (!target || target <= source || target >= source + count) {
        for (std::size_t offset = 0; offset < count; offset += STRIDE)
            copyVertex(offset);
    } else {
        // offset is unsigned, so the stride is taken off inside the call and the loop stops at 0
        // instead of wrapping below it.
        for (std::size_t offset = count; offset > 0; offset -= STRIDE)
            copyVertex(offset - STRIDE);
    }
}

}  // namespace

std::size_t VertexData::checkedCopy(const VertexData& targetData, std::int32_t targetVertexID,
                                    std::int32_t vertexID, std::int32_t& numVertices) const {
    // The settled count goes back through the reference, and callers use it afterwards in place of
    // the one they were given.
    numVertices = normalizeRange(vertexID, numVertices);
    // The source range is clipped, but the target is not enlarged: 4 vertices written at 7 need
    // 11, so a target of 10 raises before anything is written.
    if (targetVertexID < 0 ||
        std::int64_t{targetVertexID} + numVertices > targetData.mNumVertices) {
        raiseOutOfRange(targetVertexID, numVertices, targetData.mNumVertices);
    }
    return at(numVertices);
}

void VertexData::copyTransformedTo(VertexData& targetData, std::int32_t targetVertexID,
                                   const Matrix* matrix, std::int32_t vertexID,
                                   std::int32_t numVertices) const {
    const std::size_t count = checkedCopy(targetData, targetVertexID, vertexID, numVertices);
    const double* source = mRawData.data() + at(vertexID);
    double* target = targetData.mRawData.data() + at(targetVertexID);
    if (matrix) {
        transformRange(*matrix, source, target, count);
    } else if (target <= source) {
        // std::copy_backward keeps the source intact when the target lies behind it.
        std::copy(source, source + count, target);
    } else {
        std::copy_backward(source, source + count, target + count);
    }
}

void VertexData::copyTransformedTo(VertexData& targetData, std::int32_t targetVertexID,
                                   const geom::Matrix2D& matrix, std::int32_t vertexID,
                                   std::int32_t numVertices, std::span<float> floats) const {
    const std::size_t count = checkedCopy(targetData, targetVertexID, vertexID, numVertices);
    // Has to follow checkedCopy, which turns a count of -1 into a real one. Both targets are
    // checked before the first write, so an error leaves both untouched. The floats use the same
    // vertex positions as targetData.
    float* floatTarget = floats.empty() ? nullptr : floatsAt(floats, targetVertexID, numVertices);
    transformRange(matrix, mRawData.data() + at(vertexID),
                   targetData.mRawData.data() + at(targetVertexID), count, floatTarget);
}

void VertexData::copyTransformedToFloats(std::span<float> floats, std::int32_t targetVertexID,
                                         const geom::Matrix2D& matrix, std::int32_t vertexID,
                                         std::int32_t numVertices) const {
    numVertices = normalizeRange(vertexID, numVertices);
    // targetVertexID counts in the float array alone; no double store is written, so its size is
    // the only limit.
    float* target = floatsAt(floats, targetVertexID, numVertices);
    transformRange(matrix, mRawData.data() + at(vertexID), nullptr, at(numVertices), target);
}

void VertexData::copyQuadTransformedToFloats(std::span<float> floats, std::int32_t targetVertexID,
                                             const geom::Matrix2D& matrix) const {
    constexpr std::int32_t QUAD = 4;
    // Takes the first four vertices of the store; further ones are ignored.
    if (mNumVertices < QUAD) raiseOutOfRange(0, QUAD, mNumVertices);
    float* target = floatsAt(floats, targetVertexID, QUAD);
    // A count the compiler knows: the loop is laid out flat.
    transformRange(matrix, mRawData.data(), nullptr, at(QUAD), target);
}

void VertexData::toFloats(std::span<float> floats, std::int32_t vertexID,
                          std::int32_t numVertices) const {
    numVertices = normalizeRange(vertexID, numVertices);
    // The floats mirror the layout of the store rather than being packed from 0: with a stride of
    // 8, vertex 3 goes to elements 24 to 31.
    float* target = floatsAt(floats, vertexID, numVertices);
    const double* source = mRawData.data() + at(vertexID);
    for (std::size_t i = 0; i < at(numVertices); ++i)
        target[i] = static_cast<float>(source[i]);
}

void VertexData::append(const VertexData& data) {
    // Read before the resize, since data may be this very store and its size would then already
    // have grown.
    const std::size_t count = data.mRawData.size();
    const std::int32_t added = data.mNumVertices;
    // Added in 64 bits and tested before the resize, so an error leaves the store as it was.
    if (std::int64_t{mNumVertices} + added > MAX_NUM_VERTICES) {
        throw native::RangeError("Invalid vertex count " +
                                 std::to_string(std::int64_t{mNumVertices} + added));
    }
    const std::size_t oldSize = mRawData.size();
    mRawData.resize(oldSize + count);
    // Read after the resize: when data is this store, its values now live in
    // the new buffer, at its start.
    std::copy_n(data.mRawData.data(), count, mRawData.data() + oldSize);
    mNumVertices += added;
}

void VertexData::setPair(std::int32_t vertexID, std::size_t offset, double first, double second) {
    checkVertex(vertexID);
    mRawData[at(vertexID) + offset] = first;
    mRawData[at(vertexID) + offset + 1] = second;
}

void VertexData::getPair(std::int32_t vertexID, std::size_t offset, Point& result) const {
    checkVertex(vertexID);
    result.x = mRawData[at(vertexID) + offset];
    result.y = mRawData[at(vertexID) + offset + 1];
}

void VertexData::setPosition(std::int32_t vertexID, double x, double y) {
    setPair(vertexID, POSITION_OFFSET, x, y);
}

void VertexData::getPosition(std::int32_t vertexID, Point& position) const {
    getPair(vertexID, POSITION_OFFSET, position);
}

void VertexData::writeColor(std::size_t index, std::uint32_t color, double multiplier) {
    // index is the vertex's first element, not its id. 0xFF8000 with multiplier 0.5 stores 0.5,
    // about 0.251 and 0. Bits above the lowest 24 are ignored, and the alpha element is left to
    // the caller.
    mRawData[index + COLOR_OFFSET] = ((color >> 16) & 0xFF) / 255.0 * multiplier;
    mRawData[index + COLOR_OFFSET + 1] = ((color >> 8) & 0xFF) / 255.0 * multiplier;
    mRawData[index + COLOR_OFFSET + 2] = (color & 0xFF) / 255.0 * multiplier;
}

void VertexData::setColorAndAlpha(std::int32_t vertexID, std::uint32_t color, double alpha) {
    checkVertex(vertexID);
    // An alpha of 0 would make each premultiplied channel 0 and lose the colour. The limits hold
    // in both alpha modes, while NaN fails both tests and is stored.
    if (alpha < MIN_ALPHA) {
        alpha = MIN_ALPHA;
    } else if (alpha > 1.0) {
        alpha = 1.0;
    }
    const std::size_t index = at(vertexID);
    writeColor(index, color, mPremultipliedAlpha ? alpha : 1.0);
    mRawData[index + ALPHA] = alpha;
}

void VertexData::setColor(std::int32_t vertexID, std::uint32_t color) {
    checkVertex(vertexID);
    const std::size_t index = at(vertexID);
    // Uses the alpha already stored. In premultiplied mode a stored alpha of 0 turns the channels
    // to 0, whatever the colour.
    writeColor(index, color, mPremultipliedAlpha ? mRawData[index + ALPHA] : 1.0);
}

std::uint32_t VertexData::getColor(std::int32_t vertexID) const {
    checkVertex(vertexID);
    const std::size_t index = at(vertexID);
    double divisor = 1.0;
    if (mPremultipliedAlpha) {
        divisor = mRawData[index + ALPHA];
        // The colour cannot be recovered from an alpha of 0, so black is returned instead of
        // dividing by it.
        if (divisor == 0) return 0;
    }
    // Truncated, not rounded: a premultiplied colour may read back one lower.
    const auto channel = [&](int offset) {
        return native::toUint32(mRawData[index + COLOR_OFFSET + offset] / divisor * 255.0);
    };
    return (channel(0) << 16) | (channel(1) << 8) | channel(2);
}

void VertexData::setAlpha(std::int32_t vertexID, double alpha) {
    if (mPremultipliedAlpha) {
        // getColor divides by the old alpha before setColorAndAlpha multiplies by the new one:
        // white at alpha 0.5 is stored as 0.5 and becomes 0.25 at alpha 0.25. Because getColor
        // truncates, repeated changes may lower a channel step by step.
        setColorAndAlpha(vertexID, getColor(vertexID), alpha);
    } else {
        checkVertex(vertexID);
        // Without premultiplication the colour does not depend on alpha, so the value is stored
        // unlimited, 0 included.
        mRawData[at(vertexID) + ALPHA] = alpha;
    }
}

double VertexData::getAlpha(std::int32_t vertexID) const {
    checkVertex(vertexID);
    return mRawData[at(vertexID) + ALPHA];
}

void VertexData::setTexCoords(std::int32_t vertexID, double u, double v) {
    setPair(vertexID, TEXCOORD_OFFSET, u, v);
}

void VertexData::getTexCoords(std::int32_t vertexID, Point& texCoords) const {
    getPair(vertexID, TEXCOORD_OFFSET, texCoords);
}

void VertexData::translateVertex(std::int32_t vertexID, double deltaX, double deltaY) {
    checkVertex(vertexID);
    mRawData[at(vertexID) + POSITION_OFFSET] += deltaX;
    mRawData[at(vertexID) + POSITION_OFFSET + 1] += deltaY;
}

void VertexData::transformVertex(std::int32_t vertexID, const Matrix& matrix,
                                 std::int32_t numVertices) {
    // Unlike in the range methods, a negative count means nothing to do, not the rest of the
    // vertices, and a count past the end raises instead of being clipped.
    if (numVertices <= 0) return;
    if (vertexID < 0 || std::int64_t{vertexID} + numVertices > mNumVertices) {
        throw native::RangeError(outOfRange(vertexID, numVertices, mNumVertices));
    }
    Point position;
    for (std::size_t i = at(vertexID), end = at(vertexID + numVertices); i < end; i += STRIDE) {
        // The result goes to a separate point, so that y is worked out from the old x.
        MatrixUtil::transformCoords(matrix, mRawData[i], mRawData[i + 1], position);
        mRawData[i] = position.x;
        mRawData[i + 1] = position.y;
    }
}

void VertexData::setUniformColor(std::uint32_t color) {
    for (std::int32_t i = 0; i < mNumVertices; ++i)
        setColor(i, color);
}

void VertexData::setUniformAlpha(double alpha) {
    for (std::int32_t i = 0; i < mNumVertices; ++i)
        setAlpha(i, alpha);
}

void VertexData::scaleAlpha(std::int32_t vertexID, double factor, std::int32_t numVertices) {
    // Returns before the range is looked at, so a bad vertexID goes unreported with a factor of 1.
    if (factor == 1.0) return;
    numVertices = normalizeRange(vertexID, numVertices);
    for (std::int32_t i = vertexID; i < vertexID + numVertices; ++i) {
        if (mPremultipliedAlpha) {
            // setAlpha rescales the colour as well and keeps alpha between 0.001 and 1: 0.8 times
            // 0.5 gives 0.4, and a factor of 0 gives 0.001. The other branch sets no limits.
            setAlpha(i, getAlpha(i) * factor);
        } else {
            mRawData[at(i) + ALPHA] *= factor;
        }
    }
}

namespace {

// Grows the running bounds by one point; a NaN coordinate changes nothing.
struct BoundsBuilder {
    // The extremes start reversed, so that the first ordinary point sets all four.
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();

    void add(double x, double y) {
        if (minX > x) minX = x;
        if (maxX < x) maxX = x;
        if (minY > y) minY = y;
        if (maxY < y) maxY = y;
    }
    void writeTo(native::geom::Rectangle& rect) const {
        // Needs at least one added point: from the starting values the width and height would come
        // out as minus infinity. Callers therefore handle an empty range themselves.
        rect.setTo(minX, minY, maxX - minX, maxY - minY);
    }
};

}  // namespace

VertexData::Rectangle& VertexData::getBounds(const Matrix* transformationMatrix,
                                             std::int32_t vertexID, std::int32_t numVertices,
                                             Rectangle& resultRect) const {
    numVertices = normalizeRange(vertexID, numVertices);
    Point position;
    if (numVertices == 0) {
        // An empty range gives a rectangle without size at the transformed origin: a translation
        // by (5, 7) gives (5, 7, 0, 0).
        if (transformationMatrix) {
            MatrixUtil::transformCoords(*transformationMatrix, 0, 0, position);
            resultRect.setTo(position.x, position.y, 0, 0);
        } else {
            resultRect.setEmpty();
        }
        return resultRect;
    }
    BoundsBuilder bounds;
    for (std::size_t i = at(vertexID), end = at(vertexID + numVertices); i < end; i += STRIDE) {
        if (transformationMatrix) {
            MatrixUtil::transformCoords(*transformationMatrix, mRawData[i], mRawData[i + 1],
                                        position);
            bounds.add(position.x, position.y);
        } else {
            bounds.add(mRawData[i], mRawData[i + 1]);
        }
    }
    bounds.writeTo(resultRect);
    return resultRect;
}

std::shared_ptr<VertexData::Rectangle> VertexData::getBounds(
    const Matrix* transformationMatrix, std::int32_t vertexID, std::int32_t numVertices,
    const std::shared_ptr<Rectangle>& resultRect) const {
    auto result = resultRect ? resultRect : std::make_shared<Rectangle>();
    getBounds(transformationMatrix, vertexID, numVertices, *result);
    return result;
}

VertexData::Rectangle& VertexData::getBoundsProjected(const Matrix3D* transformationMatrix,
                                                      const Vector3D* camPos, std::int32_t vertexID,
                                                      std::int32_t numVertices,
                                                      Rectangle& resultRect) const {
    if (!camPos) throw native::ArgumentError("camPos must not be null");
    numVertices = normalizeRange(vertexID, numVertices);
    Vector3D point;
    Point projected;
    // Places the flat point at z 0, moves it by the matrix if there is one, and intersects the
    // line from the camera through it with the xy plane. The result lies in projected, which the
    // next call overwrites.
    const auto project = [&](double x, double y) {
        if (transformationMatrix) {
            MatrixUtil::transformCoords3D(*transformationMatrix, x, y, 0, point);
        } else {
            point.setTo(x, y, 0);
        }
        MathUtil::intersectLineWithXYPlane(*camPos, point, projected);
    };
    if (numVertices == 0) {
        project(0, 0);
        resultRect.setTo(projected.x, projected.y, 0, 0);
        return resultRect;
    }
    BoundsBuilder bounds;
    for (std::size_t i = at(vertexID), end = at(vertexID + numVertices); i < end; i += STRIDE) {
        project(mRawData[i], mRawData[i + 1]);
        bounds.add(projected.x, projected.y);
    }
    bounds.writeTo(resultRect);
    return resultRect;
}

std::shared_ptr<VertexData::Rectangle> VertexData::getBoundsProjected(
    const Matrix3D* transformationMatrix, const Vector3D* camPos, std::int32_t vertexID,
    std::int32_t numVertices, const std::shared_ptr<Rectangle>& resultRect) const {
    // Checked here too, so that a null camera raises before a rectangle is allocated.
    if (!camPos) throw native::ArgumentError("camPos must not be null");
    auto result = resultRect ? resultRect : std::make_shared<Rectangle>();
    getBoundsProjected(transformationMatrix, camPos, vertexID, numVertices, *result);
    return result;
}

std::string VertexData::toString() const {
    std::string text = "[VertexData \n";
    for (std::int32_t i = 0; i < mNumVertices; ++i) {
        const std::size_t index = at(i);
        text += "  [Vertex " + std::to_string(i) + ": x=" + toFixed(mRawData[index], 1) +
                ", y=" + toFixed(mRawData[index + 1], 1) +
                ", rgb=" + native::toHexString(getColor(i)) +
                ", a=" + toFixed(mRawData[index + ALPHA], 2) +
                ", u=" + toFixed(mRawData[index + TEXCOORD_OFFSET], 4) +
                ", v=" + toFixed(mRawData[index + TEXCOORD_OFFSET + 1], 4) + "]";
        text += i + 1 < mNumVertices ? ",\n" : "\n";
    }
    return text + "]";
}

bool VertexData::tinted() const {
    for (std::size_t i = 0; i < mRawData.size(); i += STRIDE) {
        for (std::size_t k = COLOR_OFFSET; k <= ALPHA; ++k) {
            // Compared exactly and with alpha included, so white at alpha 0.999 counts as tinted.
            // So do fresh vertices, whose colour channels are 0; an empty store does not.
            if (mRawData[i + k] != 1.0) return true;
        }
    }
    return false;
}

void VertexData::setPremultipliedAlpha(bool value, bool updateData) {
    if (value == mPremultipliedAlpha) return;
    // Without updateData only the flag changes, and the stored channels take on the other meaning.
    if (updateData) {
        for (std::size_t i = 0; i < mRawData.size(); i += STRIDE) {
            const double alpha = mRawData[i + ALPHA];
            // At alpha 0.5 a channel of 0.8 becomes 0.4 on the way to premultiplied, and 0.4 / 0.5
            // gives 0.8 on the way back.
            const double divisor = mPremultipliedAlpha ? alpha : 1.0;
            const double multiplier = value ? alpha : 1.0;
            // Arises only when leaving premultiplied mode with an alpha of 0; the channels then
            // stay as they are.
            if (divisor == 0) continue;
            for (std::size_t k = COLOR_OFFSET; k < ALPHA; ++k) {
                mRawData[i + k] = multiplier * (mRawData[i + k] / divisor);
            }
        }
    }
    // Set after the loop, which reads the old mode to choose its divisor.
    mPremultipliedAlpha = value;
}

}  // namespace velmora::utils
