/* Stands in for a runtime older than the loader can drive: it has the entry point, but offers no
   API table of the versions asked for. */
#include <onnxruntime_c_api.h>

#include <stddef.h>

static const OrtApi *ORT_API_CALL get_api(uint32_t version)
{
    (void)version;
    return NULL;
}

static const char *ORT_API_CALL get_version(void)
{
    return "1.11.0";
}

static const OrtApiBase base = {get_api, get_version};

__attribute__((visibility("default"))) const OrtApiBase *ORT_API_CALL OrtGetApiBase(void)
{
    return &base;
}
