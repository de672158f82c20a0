#pragma once

#include <QImage>
#include <QSize>

#include <memory>

// Pixel memory for a stream of pictures of one size, handed out as images and taken back when the
// last copy of an image goes, on whichever thread that is. A picture a frame then reuses a few
// buffers instead of new pages from the system each frame (each page faulted in on first write).
// Any thread; the images may outlive the pool.
class ImageBufferPool {
public:
    // keep: the buffers held for reuse at most; more in use at once are freed on their return.
    explicit ImageBufferPool(int keep);
    ~ImageBufferPool();
    ImageBufferPool(const ImageBufferPool &) = delete;
    ImageBufferPool &operator=(const ImageBufferPool &) = delete;

    // An image of the size in a format of 4 bytes a pixel, rows packed, its pixels undefined; null
    // for an empty size or when no memory is left.
    QImage take(QSize size, QImage::Format format);

private:
    struct Shelf;
    struct Loan;
    // The images' clean-up: the loan's buffer back on its shelf, or freed.
    static void giveBack(void *loan);

    std::shared_ptr<Shelf> m_shelf;
};
