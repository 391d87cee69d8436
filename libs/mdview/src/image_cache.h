#pragma once

// Local pictures shown in documents (an absolute path or a file: URL). Remote pictures are
// never fetched. Decoded images are kept in a small process-wide cache keyed by path.

#include <QImage>
#include <QString>

namespace mdview {

// Pictures larger than this on disk or in decoded pixels are not shown.
inline constexpr qint64 kMaxImageFileBytes = 64LL * 1024 * 1024;
inline constexpr int kMaxImageDecodedMegabytes = 256;

// The image at `path`, or a null image when it cannot be read.
QImage load_local_image(const QString& path);

} // namespace mdview
