/*
 * Keeps, per image id, the size read from the header and, once asked for, the decoded pixels, in
 * one map behind one mutex. Asking only for a size never decodes the image.
 */
#include "ui/image_cache.h"

#include <QBuffer>
#include <QImageReader>

#include <mutex>
#include <unordered_map>

namespace ui::image_cache {

namespace {

struct Entry {
    QSizeF size;
    QImage image;
    bool decoded = false;
};

std::mutex g_mutex;
std::unordered_map<std::uint64_t, Entry> g_entries;

// The caller must hold g_mutex, as this may insert into the map.
Entry& entry(const ImageHandle& handle)
{
    auto [it, inserted] = g_entries.try_emplace(handle.id());
    if (inserted) {
        QByteArray bytes = handle.bytes();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize s = reader.size();
        it->second.size = s.isValid() ? QSizeF(s) : QSizeF(0, 0);
    }
    return it->second;
}

} // namespace

QImage image(const ImageHandle& handle)
{
    if (handle.id() == 0)
        return {};
    std::lock_guard guard(g_mutex);
    Entry& e = entry(handle);
    if (!e.decoded) {
        e.image = QImage::fromData(handle.bytes());
        // Set even when decoding gave a null image, so bad data is not decoded again.
        e.decoded = true;
    }
    return e.image;
}

QSizeF natural_size(const ImageHandle& handle)
{
    if (handle.id() == 0)
        return { 0, 0 };
    std::lock_guard guard(g_mutex);
    return entry(handle).size;
}

} // namespace ui::image_cache
