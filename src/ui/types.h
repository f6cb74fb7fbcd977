#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace ui {

// A widget's identity: a hash of its parent's identity, its kind and its key (else its index
// among its siblings). The same place in two trees built from the same model has the same id.
using Id = std::uint64_t;

// Mixes a value into a running hash (64-bit FNV-1a over the value's bytes, then a final mix).
constexpr Id hash_combine(Id seed, std::uint64_t value)
{
    Id h = seed ^ 0xcbf29ce484222325ULL;
    for (int i = 0; i < 8; ++i) {
        h ^= (value >> (8 * i)) & 0xff;
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

// A size along one axis: Fill shares the remaining space equally, Portion(n) in proportion n
// (Fill is Portion(1), Portion(0) takes nothing), Shrink fits the content, Fixed is exact.
struct Length {
    enum class Kind { Fill, Portion, Shrink, Fixed };
    Kind kind = Kind::Shrink;
    float value = 0; // the portion, or the pixels

    static constexpr Length Fill() { return { Kind::Portion, 1 }; }
    static constexpr Length FillPortion(std::uint16_t n) { return { Kind::Portion, float(n) }; }
    static constexpr Length Shrink() { return { Kind::Shrink, 0 }; }
    static constexpr Length Fixed(float px) { return { Kind::Fixed, px }; }

    bool fills() const { return kind == Kind::Portion || kind == Kind::Fill; }
    float factor() const { return fills() ? value : 0; }

    // Fill and portions stay filling; anything else shrinks.
    Length fluid() const { return fills() ? Fill() : Shrink(); }
    // A shrinking length that encloses a filling one fills too.
    Length enclose(Length other) const { return kind == Kind::Shrink && other.fills() ? other : *this; }

    bool operator==(const Length&) const = default;
};

// Padding: top, right, bottom, left.
struct Padding {
    float top = 0, right = 0, bottom = 0, left = 0;

    constexpr Padding() = default;
    constexpr Padding(float all) : top(all), right(all), bottom(all), left(all) {}
    constexpr Padding(float vertical, float horizontal) : top(vertical), right(horizontal), bottom(vertical), left(horizontal) {}
    constexpr Padding(float t, float r, float b, float l) : top(t), right(r), bottom(b), left(l) {}

    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
    bool operator==(const Padding&) const = default;
};

enum class Align { Start, Center, End };

// A colour of four floats from 0 to 1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    static constexpr Color rgba(float r, float g, float b, float a) { return { r, g, b, a }; }
    static constexpr Color transparent() { return { 0, 0, 0, 0 }; }
    static constexpr Color white() { return { 1, 1, 1, 1 }; }
    static constexpr Color black() { return { 0, 0, 0, 1 }; }

    // The same colour with its alpha replaced.
    constexpr Color with_alpha(float alpha) const { return { r, g, b, alpha }; }
    // This colour laid over an opaque one, as one opaque colour: a fill drawn the same without
    // blending (which Qt hands to threads for large areas).
    constexpr Color over(Color below) const { return { r * a + below.r * (1 - a), g * a + below.g * (1 - a), b * a + below.b * (1 - a), 1 }; }

    QColor to_qcolor() const { return QColor::fromRgbF(r, g, b, a); }
    bool operator==(const Color&) const = default;
};

// A font: the window's default sans-serif face (empty family) or a named family.
struct Font {
    QString family;
    bool operator==(const Font&) const = default;
};

// The encoded bytes of one image; the renderer decodes them once, when first drawn.
class ImageHandle {
public:
    ImageHandle() = default;
    static ImageHandle from_bytes(QByteArray bytes)
    {
        ImageHandle h;
        h.m_bytes = std::make_shared<const QByteArray>(std::move(bytes));
        static std::atomic<std::uint64_t> next { 1 };
        h.m_id = next++;
        return h;
    }

    const QByteArray& bytes() const
    {
        static const QByteArray empty;
        return m_bytes ? *m_bytes : empty;
    }
    std::uint64_t id() const { return m_id; }
    bool operator==(const ImageHandle& o) const { return m_id == o.m_id; }

private:
    std::shared_ptr<const QByteArray> m_bytes;
    std::uint64_t m_id = 0;
};

} // namespace ui
