/*
 * Lends malloc'd pixel buffers to QImages and shelves them again when giveBack runs as the image's
 * clean-up. The pool and each loan share the Shelf, so it lives until the last of them goes, and
 * its mutex guards the buffers and their current size.
 */
#include "compositor/imagebufferpool.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

struct ImageBufferPool::Shelf {
    std::mutex mutex;
    int keep = 0;
    size_t bytes = 0; // of each buffer held: the size of the last one taken
    std::vector<void *> buffers;

    ~Shelf()
    {
        for (void *buffer : buffers)
            std::free(buffer);
    }
};

struct ImageBufferPool::Loan {
    std::shared_ptr<Shelf> shelf;
    void *buffer;
    size_t bytes;
};

void ImageBufferPool::giveBack(void *info)
{
    auto *loan = static_cast<Loan *>(info);
    {
        std::lock_guard lock(loan->shelf->mutex);
        // A buffer lent before the size changed no longer matches and is freed, as is one beyond
        // keep.
        if (loan->bytes == loan->shelf->bytes && int(loan->shelf->buffers.size()) < loan->shelf->keep) {
            loan->shelf->buffers.push_back(loan->buffer);
            loan->buffer = nullptr;
        }
    }
    // The lock's scope has ended here because deleting the loan may drop the last reference to the
    // shelf, mutex included.
    std::free(loan->buffer);
    delete loan;
}

ImageBufferPool::ImageBufferPool(int keep)
    : m_shelf(std::make_shared<Shelf>())
{
    m_shelf->keep = std::max(0, keep);
}

ImageBufferPool::~ImageBufferPool() = default;

QImage ImageBufferPool::take(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    void *buffer = nullptr;
    {
        std::lock_guard lock(m_shelf->mutex);
        // Only byte counts are compared: 100 x 50 and 50 x 100 both need 20000 bytes and share
        // buffers.
        if (bytes != m_shelf->bytes) {
            // A new size: the buffers of the old one are of no more use.
            for (void *old : m_shelf->buffers)
                std::free(old);
            m_shelf->buffers.clear();
            m_shelf->bytes = bytes;
        }
        if (!m_shelf->buffers.empty()) {
            buffer = m_shelf->buffers.back();
            m_shelf->buffers.pop_back();
        }
    }
    if (!buffer)
        buffer = std::malloc(bytes);
    if (!buffer)
        return {};
    auto *loan = new Loan{m_shelf, buffer, bytes};
    QImage image(static_cast<uchar *>(buffer), size.width(), size.height(), bytesPerLine, format,
                 &ImageBufferPool::giveBack, loan);
    // A null image holds no data and will not call the clean-up, so the loan is returned by hand.
    if (image.isNull())
        giveBack(loan);
    return image;
}
