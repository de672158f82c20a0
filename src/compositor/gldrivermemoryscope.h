#pragma once

// While one lives, ThreadSanitizer leaves the calling thread's memory accesses unchecked. It wraps
// GL calls that copy client memory to or from the driver (uploads, read-backs): the software
// rasteriser's own threads touch those copies through synchronisation that the sanitizer cannot
// see, and every such copy otherwise makes a (suppressed) race report whose bookkeeping grows with
// each one. Without the sanitizer it is empty.
#if defined(__SANITIZE_THREAD__)
extern "C" {
void AnnotateIgnoreReadsBegin(const char *file, int line);
void AnnotateIgnoreReadsEnd(const char *file, int line);
void AnnotateIgnoreWritesBegin(const char *file, int line);
void AnnotateIgnoreWritesEnd(const char *file, int line);
}
#endif

class GlDriverMemoryScope
{
public:
    GlDriverMemoryScope()
    {
#if defined(__SANITIZE_THREAD__)
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    }
    ~GlDriverMemoryScope()
    {
#if defined(__SANITIZE_THREAD__)
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    }
    GlDriverMemoryScope(const GlDriverMemoryScope &) = delete;
    GlDriverMemoryScope &operator=(const GlDriverMemoryScope &) = delete;
};
