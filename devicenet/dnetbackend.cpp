/*
 * Binds the DeviceNet back-ends on first use. Each of the two libraries has one process-wide
 * record, guarded by its own mutex so that concurrent first calls bind it once. Binding loads the
 * file, fills a DnetBackendApi table with its entry points and calls LoadDriver a single time. The
 * SST scanner is bound by BindSstScanner instead. BackendKindFor turns a card's interface type
 * into the kind that BindBackend takes.
 */
#include "devicenet/dnetbackend.h"

#include "devicenet/sstscanner.h"

#include <cstring>
#include <mutex>

#include "platform/lasterror.h"
#include "platform/module.h"

namespace {

struct LoadedBackend {
  LoadedBackend(const char* file, bool configurationWindow)
      : fileName(file), bindsConfigurationWindow(configurationWindow) {}

  const char* fileName;
  bool bindsConfigurationWindow;
  std::mutex mutex;
  bool bound = false;
  int loadResult = 0;  // LoadDriver's, at the binding
  DnetBackendApi api;
};

LoadedBackend master{"VRK_DNCN.dll", true};
LoadedBackend qx241{"QX241.dll", false};

// Gives the table only if LoadDriver returned nonzero. A refusal (0) is kept with bound set, so
// later calls return null without loading the library again.
const DnetBackendApi* Bound(const LoadedBackend& backend, int* result) {
  if (result != nullptr) *result = backend.loadResult;
  // Refused: the library's LoadDriver left its reason.
  return backend.loadResult != 0 ? &backend.api : nullptr;
}

const DnetBackendApi* Bind(LoadedBackend& backend, int* result) {
  std::lock_guard lock(backend.mutex);
  if (result != nullptr) *result = 0;
  if (backend.bound) return Bound(backend, result);
  platform::ModuleHandle module = platform::LoadLibrary(backend.fileName);
  // bound stays false here, so the next call tries the load again.
  if (module == nullptr) {
    platform::SetLastError(platform::kErrorModNotFound);
    return nullptr;
  }
#define DNET_BACKEND_BIND(name) backend.api.name = platform::BindEntryPoint<decltype(&::name)>(module, #name);
  DNET_BACKEND_ENTRY_POINTS(DNET_BACKEND_BIND)
#undef DNET_BACKEND_BIND
  // The driver library has no configuration window of its own.
  if (!backend.bindsConfigurationWindow) backend.api.HardwareConfigurationWindow = nullptr;
  // A library without LoadDriver answers as its missing wrapper would: 0.
  backend.loadResult = backend.api.LoadDriver != nullptr ? backend.api.LoadDriver() : 0;
  backend.bound = true;
  return Bound(backend, result);
}

}  // namespace

DnetBackendKind BackendKindFor(std::int32_t interfaceType) {
  switch (interfaceType) {
    case DNET_INTERFACE_QX241: return DnetBackendKind::kQx241;
    case DNET_INTERFACE_SST_DNSCAN: return DnetBackendKind::kSstScanner;
    // Any other interface type, unknown values included, goes to the master.
    default: return DnetBackendKind::kMaster;
  }
}

const DnetBackendApi* BindBackend(DnetBackendKind kind, int* result) {
  switch (kind) {
    case DnetBackendKind::kMaster: return Bind(master, result);
    case DnetBackendKind::kQx241: return Bind(qx241, result);
    case DnetBackendKind::kSstScanner: {
      const DnetBackendApi* api = BindSstScanner();
      if (result != nullptr) *result = api != nullptr ? 1 : 0;
      return api;
    }
  }
  // Reached only for a value outside the enum.
  return nullptr;
}
