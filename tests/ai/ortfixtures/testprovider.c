/* An execution-provider add-on for the tests: it offers one device on the machine's CPU under the
   provider name "TovelTest-<registration name>", or none when the registration name starts with
   "nodevice", and refuses to create a provider for a session, as an accelerator that cannot start
   would. */
#include <onnxruntime_c_api.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    /* Must stay the first member: the callbacks cast the OrtEpFactory pointer they receive back to
       Factory, and the release function frees through it. */
    OrtEpFactory base;
    const OrtApi *api;
    const OrtEpApi *epApi;
    int offersDevice;
    /* Held in the factory because get_name hands out a pointer to it, which stays valid until the
       factory is released. */
    char name[128];
} Factory;

static const char *ORT_API_CALL get_name(const OrtEpFactory *f)
{
    return ((const Factory *)f)->name;
}

static const char *ORT_API_CALL get_vendor(const OrtEpFactory *f)
{
    (void)f;
    return "Tovel tests";
}

static uint32_t ORT_API_CALL get_vendor_id(const OrtEpFactory *f)
{
    (void)f;
    return 0;
}

static const char *ORT_API_CALL get_version(const OrtEpFactory *f)
{
    (void)f;
    return "1.0.0";
}

/* Reports at most one device, the first CPU among those passed in. The count rises only after
   CreateEpDevice succeeds, so on an error it stays 0 and the status goes to the caller. With no
   CPU in the list, or with max 0, the result is success without a device. */
static OrtStatus *ORT_API_CALL get_supported_devices(OrtEpFactory *f, const OrtHardwareDevice *const *devices,
                                                     size_t count, OrtEpDevice **out, size_t max, size_t *found)
{
    Factory *factory = (Factory *)f;
    *found = 0;
    if (!factory->offersDevice)
        return NULL;
    for (size_t i = 0; i < count && *found < max; ++i) {
        if (factory->api->HardwareDevice_Type(devices[i]) != OrtHardwareDeviceType_CPU)
            continue;
        OrtStatus *status = factory->epApi->CreateEpDevice(f, devices[i], NULL, NULL, &out[*found]);
        if (status)
            return status;
        ++*found;
        break;
    }
    return NULL;
}

static OrtStatus *ORT_API_CALL create_ep(OrtEpFactory *f, const OrtHardwareDevice *const *devices,
                                         const OrtKeyValuePairs *const *metadata, size_t count,
                                         const OrtSessionOptions *options, const OrtLogger *logger, OrtEp **ep)
{
    (void)devices, (void)metadata, (void)count, (void)options, (void)logger;
    *ep = NULL;
    /* The failure is a status object made through the runtime's own API, so the runtime can read
       and release it; ep stays null, which leaves release_ep nothing to free. */
    return ((Factory *)f)->api->CreateStatus(ORT_FAIL, "the test provider runs no model");
}

static void ORT_API_CALL release_ep(OrtEpFactory *f, OrtEp *ep)
{
    (void)f, (void)ep;
}

/* Success with a null allocator: the add-on brings none of its own, so release_allocator has
   nothing to do. */
static OrtStatus *ORT_API_CALL create_allocator(OrtEpFactory *f, const OrtMemoryInfo *info,
                                                const OrtKeyValuePairs *options, OrtAllocator **allocator)
{
    (void)f, (void)info, (void)options;
    *allocator = NULL;
    return NULL;
}

static void ORT_API_CALL release_allocator(OrtEpFactory *f, OrtAllocator *allocator)
{
    (void)f, (void)allocator;
}

static OrtStatus *ORT_API_CALL create_data_transfer(OrtEpFactory *f, OrtDataTransferImpl **transfer)
{
    (void)f;
    *transfer = NULL;
    return NULL;
}

static bool ORT_API_CALL is_stream_aware(const OrtEpFactory *f)
{
    (void)f;
    return false;
}

__attribute__((visibility("default"))) OrtStatus *CreateEpFactories(const char *registration_name,
                                                                    const OrtApiBase *ort_api_base,
                                                                    const OrtLogger *logger, OrtEpFactory **factories,
                                                                    size_t max_factories, size_t *num_factories)
{
    (void)logger;
    *num_factories = 0;
    if (max_factories < 1)
        return NULL;
    /* Zeroed memory leaves the base fields not set below at NULL or 0. */
    Factory *factory = calloc(1, sizeof(Factory));
    factory->api = ort_api_base->GetApi(23);
    factory->epApi = factory->api->GetEpApi();
    /* The same version as asked of GetApi above; it tells the runtime which layout of OrtEpFactory
       was filled in. */
    factory->base.ort_version_supported = 23;
    factory->base.GetName = get_name;
    factory->base.GetVendor = get_vendor;
    factory->base.GetSupportedDevices = get_supported_devices;
    factory->base.CreateEp = create_ep;
    factory->base.ReleaseEp = release_ep;
    factory->base.GetVendorId = get_vendor_id;
    factory->base.GetVersion = get_version;
    factory->base.CreateAllocator = create_allocator;
    factory->base.ReleaseAllocator = release_allocator;
    factory->base.CreateDataTransfer = create_data_transfer;
    factory->base.IsStreamAware = is_stream_aware;
    /* Only the first 8 characters count: "nodevice-a" compares equal and gives 0, while "node" or
       "cpu" differs and gives 1. */
    factory->offersDevice = strncmp(registration_name, "nodevice", 8) != 0;
    /* The prefix takes 10 characters and the terminator one, so a registration name longer than
       117 is cut. */
    snprintf(factory->name, sizeof factory->name, "TovelTest-%s", registration_name);
    factories[0] = &factory->base;
    *num_factories = 1;
    return NULL;
}

__attribute__((visibility("default"))) OrtStatus *ReleaseEpFactory(OrtEpFactory *factory)
{
    /* base lies at offset 0, so this is the very address calloc returned. */
    free(factory);
    return NULL;
}
