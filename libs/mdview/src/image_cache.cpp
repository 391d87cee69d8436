/*
 * Decodes a picture file and keeps up to 32 results in a list ordered by last use, so a hit moves
 * to the front and the tail is dropped.
 */
#include "image_cache.h"

#include <QFileInfo>
#include <QImageReader>

#include <list>
#include <utility>

namespace mdview {
namespace {
constexpr std::size_t kCachedImages = 32;

struct Entry {
    QString path;
    qint64 modified = 0;
    QImage image;
};
std::list<Entry>& cache() {
    static std::list<Entry> entries;
    return entries;
}
} // namespace

QImage load_local_image(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxImageFileBytes)
        return {};
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    auto& entries = cache();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // A rewritten file has a new modification time and misses; its old entry ages out at the
        // tail.
        if (it->path == path && it->modified == modified) {
            entries.splice(entries.begin(), entries, it);
            return it->image;
        }
    }
    QImageReader reader(path);
    reader.setAllocationLimit(kMaxImageDecodedMegabytes);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // Null images from failed reads are stored too, which spares decoding them on each call.
    entries.push_front({path, modified, image});
    if (entries.size() > kCachedImages)
        entries.pop_back();
    return image;
}

} // namespace mdview
