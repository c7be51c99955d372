// VRK_COPN: the CANopen front-end. It keeps its own table of open interfaces,
// refuses the QX242 interface type, forwards the CANopen API to VRK_COCN by
// the same names and arguments, and the configuration calls to VRK_COPN_CFG
// (and VRK_QX24X_CFG for the QX242 hardware window). Every library is bound
// by name at its first use.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "can/lazylibrary.h"
#include "canopen/copnapi.h"
#include "platform/lasterror.h"

namespace {

// DLL_Version answers this pair itself at level 0; any deeper level is passed on to VRK_COCN.
constexpr std::int32_t kVersionMajor = 1;
constexpr std::int32_t kVersionMinor = 4;

// One slot of the table of open interfaces. InUse is non-zero from the moment an open reserves the
// slot, while Handle stays -1 until the master's open succeeds. A close resets the whole slot to
// these defaults.
struct CopnRecord {
  std::int32_t InUse = 0;
  std::int32_t Type = 0;
  std::int32_t Handle = -1;
  std::int32_t HandleCopy = -1;
  InterfaceConfiguration Configuration{};
};
// Pins the slot at 316 bytes, so a change to InterfaceConfiguration's size stops the build here.
static_assert(sizeof(CopnRecord) == 316);

// Opens and closes on one thread meet forwarders on others (the program's
// node polling): every read and write of the table holds the lock.
std::array<CopnRecord, 10> records;
// The lock is never held across a call into a library. Forwarders take it only for the lookup in
// TypeOf, so a slot can change while the master runs a call.
std::mutex recordsMutex;

// A library bound by a fixed list of names into a table of pointers.
template <std::size_t N>
class BoundLibrary {
 public:
  // The names are string literals with static storage, so the views stay valid for the object's
  // life. Every entry stays null until the first successful Ensure.
  BoundLibrary(const char* fileName, std::array<std::string_view, N> names)
      : library_(fileName), names_(names) {}

  // Loads and binds at the first call; false while the library is missing.
  // onBound runs once, right after the names are bound.
  template <typename OnBound>
  bool Ensure(OnBound onBound) {
    // Each name is copied into a std::string because a string_view need not end in a terminator,
    // and GetProcAddress takes a C string. Entries are filled by position, so entries_[i] belongs
    // to names_[i].
    return library_.Ensure([&](platform::ModuleHandle module) {
      for (std::size_t i = 0; i < N; ++i) {
        const std::string name(names_[i]);
        entries_[i] = platform::GetProcAddress(module, name.c_str());
      }
      onBound();
    });
  }
  // Binds without a hook, for libraries that need nothing run after binding.
  bool Ensure() {
    return Ensure([] {});
  }

  // The bound entry point of that name, typed like fn; null when missing.
  template <typename Fn>
  Fn* Entry(std::string_view name, Fn*) const {
    // The second argument only carries the function type, and its value is never read. For
    // example, &::LoadDriver makes the result an int() pointer. Lookup is a linear search by name,
    // so the order of the name list does not matter.
    const auto found = std::find(names_.begin(), names_.end(), name);
    return found == names_.end() ? nullptr : reinterpret_cast<Fn*>(entries_[found - names_.begin()]);
  }

 private:
  LazyLibrary library_;
  std::array<std::string_view, N> names_;
  std::array<void*, N> entries_{};
};

// The template count must equal the number of names. More names fail to compile, and fewer leave
// empty views whose entries no lookup of a real name reaches.
BoundLibrary<65> master("VRK_COCN.dll", {
    "UnloadDriver", "LoadDriver", "SetBaud", "GetBaud", "SetOnline", "GetOnline", "SetNodeID", "GetNodeID",
    "OpenCard", "CloseCard", "NodeOnline", "SDO_Download_UNSIGNED8", "SDO_Download_UNSIGNED16",
    "SDO_Download_UNSIGNED32", "SDO_Download_INTEGER8", "SDO_Download_INTEGER16", "SDO_Download_INTEGER32",
    "SDO_Download_REAL32", "SDO_Download", "SDO_Block_Download", "SDO_Upload_UNSIGNED8", "SDO_Upload_UNSIGNED16",
    "SDO_Upload_UNSIGNED32", "SDO_Upload_INTEGER8", "SDO_Upload_INTEGER16", "SDO_Upload_INTEGER32",
    "SDO_Upload_REAL32", "SDO_Upload", "SDO_Block_Upload", "NMT_StartRemoteNode", "NMT_StopRemoteNode",
    "NMT_EnterPreOperational", "NMT_ResetNode", "NMT_ResetCommunication", "NMT_NodeGuard", "CheckEmergency",
    "Sync", "TimeStamp", "PDO_Write", "PDO_Read", "ReleaseAll", "NMT_StartGuarding", "NMT_StopGuarding",
    "GetNodeBootUpDetected", "ClearNodeBootUpDetected", "GetNodeState", "GetNodeOnline", "SetSDOTimeout",
    "SetPDOTimeout", "Hardware_Version", "Firmware_Version", "DLL_Version", "DLL_Name", "COP_SDO_Add_Client",
    "AddPDO", "HardwareConfigurationWindow", "OpenInterface", "GetErrorString", "PDO_ReadTable", "AddNode",
    "COP_PDO_Write_Data", "COP_PDO_Read_Data", "COP_PDO_Read_Data_wTime", "COP_PDO_Get_Event",
    "PDO_Read_Receive_Count"});

BoundLibrary<6> configurationLibrary("VRK_COPN_CFG.dll", {
    "CANopenConfigurationWindow", "VRK_QX242_HardwareConfigurationWindow", "SaveConfiguration",
    "ReadConfiguration", "GetInterfaceName", "VersionInformationWindow"});

using Qx24xHardwareWindow = int(const char* caption, const char* driverFile, std::int32_t* result,
                                InterfaceConfiguration* cfg);
// A single entry, looked up with the Qx24xHardwareWindow type because this library exports no
// function of that signature.
BoundLibrary<1> qx24xConfigurationLibrary("VRK_QX24X_CFG.dll", {"VRK_QX24X_HardwareConfigurationWindow"});

// Binds VRK_COCN; the first binding answers what its LoadDriver answered.
int BindMaster() {
  // The value starts at 1 because the hook runs only at the first binding. Later calls answer 1
  // without calling LoadDriver again. The first binding answers LoadDriver's result, or 0 when
  // VRK_COCN lacks that entry.
  int loaded = 1;
  if (!master.Ensure([&loaded] {
        auto loadDriver = master.Entry("LoadDriver", &::LoadDriver);
        loaded = loadDriver != nullptr ? loadDriver() : 0;
      })) {
    return 0;
  }
  return loaded;
}

// The record of an open interface; call with the lock held. A record still
// reserved by an open under way has no handle yet and is not found.
CopnRecord* FindRecordLocked(std::int32_t handle) {
  // A reserved slot also holds -1, so without this test a call with -1 would find a slot whose
  // open is still under way.
  if (handle == -1) return nullptr;
  for (CopnRecord& record : records) {
    if (record.InUse != 0 && record.Handle == handle) return &record;
  }
  return nullptr;
}

// The interface type of an open interface; none for an unknown handle.
std::optional<std::int32_t> TypeOf(std::int32_t handle) {
  // Returns a copy of the type, so the caller keeps no pointer into the table once the lock is
  // released.
  std::lock_guard lock(recordsMutex);
  const CopnRecord* record = FindRecordLocked(handle);
  return record != nullptr ? std::optional(record->Type) : std::nullopt;
}

// The body of every forwarder: a known interface of a type VRK_COCN serves,
// and the master's entry point of the same name and type.
template <typename... Args>
int Forward(std::string_view name, int (*ownExport)(std::int32_t, Args...), std::int32_t handle,
            std::type_identity_t<Args>... args) {
  // An unknown handle or a QX242 fails with 0 and sets no last-error here. A known handle exists
  // only after an open passed BindMaster, so the master's entries are already bound.
  const std::optional<std::int32_t> type = TypeOf(handle);
  if (!type || *type == COPN_INTERFACE_QX242) return 0;
  // type_identity_t keeps Args from being deduced from the call, so each argument converts to the
  // export's parameter type. For example, a literal 0 becomes the std::uint8_t node.
  auto entry = master.Entry(name, ownExport);
  return entry != nullptr ? entry(handle, args...) : 0;
}

// Checks no interface handle; any failure, whether a missing library or a missing entry, returns
// 0.
template <typename Fn, typename... Args>
int CallConfiguration(std::string_view name, Fn* ownExport, Args... args) {
  if (!configurationLibrary.Ensure()) return 0;
  auto entry = configurationLibrary.Entry(name, ownExport);
  return entry != nullptr ? entry(args...) : 0;
}

// A call missing a pointer this library reads or writes itself.
int RefuseArguments() {
  // Sets kErrorInvalidParameter and returns 0. The forwarders never use it, since the master
  // checks their pointers.
  platform::SetLastError(platform::kErrorInvalidParameter);
  return 0;
}

}  // namespace

// Stringizing gives the master's entry the same name as the export, and &::name supplies its
// signature.
#define COPN_FORWARD(name, params, ...) \
  int name params { return Forward(#name, &::name, __VA_ARGS__); }

extern "C" {

// No driver is loaded here; VRK_COCN is bound and its LoadDriver runs at the first open or
// hardware window.
int LoadDriver() { return 1; }
int UnloadDriver() { return 1; }

int OpenInterface(std::int32_t* iface, InterfaceConfiguration* cfg) {
  // A failed open leaves -1 in the caller's handle, so it never holds a stale value.
  if (iface != nullptr) *iface = -1;
  if (iface == nullptr || cfg == nullptr) return RefuseArguments();
  CopnRecord* record = nullptr;
  {
    std::lock_guard lock(recordsMutex);
    // At most ten interfaces. An eleventh open fails with 0 and sets no last-error here.
    const auto free = std::find_if(records.begin(), records.end(), [](const CopnRecord& r) { return r.InUse == 0; });
    if (free == records.end()) return 0;
    record = &*free;
    // Reserving the slot under the lock keeps a concurrent open from taking it while the master's
    // open runs without the lock.
    record->InUse = 1;  // reserved while the master opens
  }
  // The QX242 is refused before anything is loaded for it.
  auto open = cfg->InterfaceType != COPN_INTERFACE_QX242 && BindMaster() != 0
                  ? master.Entry("OpenInterface", &::OpenInterface)
                  : nullptr;
  std::int32_t handle = -1;
  // The master's open runs without the lock, so forwarders for other interfaces are not held up.
  const bool opened = open != nullptr && open(&handle, cfg) != 0;
  std::lock_guard lock(recordsMutex);
  // A failed open frees the reserved slot, so a failure never uses up one of the ten slots.
  if (!opened) {
    record->InUse = 0;
    return 0;
  }
  // The slot is filled only after success, so FindRecordLocked never sees a half-written record.
  record->Type = cfg->InterfaceType;
  record->Handle = record->HandleCopy = handle;
  record->Configuration = *cfg;
  *iface = handle;
  return 1;
}

int OpenCard(std::int32_t* iface, std::int32_t type, InterfaceConfiguration* cfg) {
  // A null record goes through OpenInterface so that the caller gets the same -1 handle and the
  // same refusal.
  if (cfg == nullptr) return OpenInterface(iface, nullptr);
  // The master sees only the fields OpenCardRecord copies, and the type given here replaces the
  // record's own.
  InterfaceConfiguration record = OpenCardRecord(type, *cfg);
  return OpenInterface(iface, &record);
}

int CloseCard(std::int32_t iface) {
  CopnRecord* record = nullptr;
  std::int32_t type = 0;
  {
    std::lock_guard lock(recordsMutex);
    record = FindRecordLocked(iface);
    // An unknown handle fails with 0 and leaves the table unchanged.
    if (record == nullptr) return 0;
    type = record->Type;
  }
  // The master's close waits for its threads: the table stays free meanwhile.
  int result = 1;
  if (type != COPN_INTERFACE_QX242) {
    auto close = master.Entry("CloseCard", &::CloseCard);
    // A missing CloseCard entry counts as a failure, so the slot is kept.
    result = close != nullptr ? close(iface) : 0;
  }
  // After a failed close the slot stays in use, so the handle remains known and the close can be
  // retried.
  if (result == 0) return 0;
  // Freed only while it still holds this interface: a close of the same
  // handle on another thread may have freed it, and an open taken it since.
  std::lock_guard lock(recordsMutex);
  // Resetting to the defaults sets InUse to 0 and Handle to -1, so the slot is free for the next
  // open.
  if (record->InUse != 0 && record->Handle == iface) *record = CopnRecord{};
  return result;
}

// Both names close the same way.
int CloseInterface(std::int32_t iface) { return CloseCard(iface); }

int DLL_Name(std::int32_t iface, std::int32_t level, char* name) {
  // Levels count down the chain. Level 0 is this library, and level n is forwarded as n-1. For
  // example, level 1 asks VRK_COCN for its own level 0.
  if (level == 0) {
    if (name == nullptr) return RefuseArguments();
    // Writes nine bytes including the terminator; the caller's buffer must hold them.
    std::strcpy(name, "VRK_COPN");
    return 1;
  }
  return Forward("DLL_Name", &::DLL_Name, iface, level - 1, name);
}

int DLL_Version(std::int32_t iface, std::int32_t level, std::int32_t* major, std::int32_t* minor) {
  if (level == 0) {
    if (major == nullptr || minor == nullptr) return RefuseArguments();
    *major = kVersionMajor;
    *minor = kVersionMinor;
    return 1;
  }
  return Forward("DLL_Version", &::DLL_Version, iface, level - 1, major, minor);
}

// This call takes no handle, so it passes no table check. The record's interface type alone picks
// the library that shows the window.
int HardwareConfigurationWindow(InterfaceConfiguration* cfg) {
  if (cfg == nullptr) return RefuseArguments();
  if (cfg->InterfaceType == COPN_INTERFACE_QX242) {
    if (!qx24xConfigurationLibrary.Ensure()) return 0;
    auto window = qx24xConfigurationLibrary.Entry("VRK_QX24X_HardwareConfigurationWindow",
                                                  static_cast<Qx24xHardwareWindow*>(nullptr));
    std::int32_t scratch = 0;
    // The window's int result is discarded; only its return value reaches the caller. The record
    // is edited in place.
    return window != nullptr ? window("VRK QX242 Configuration", "QX242.DLL", &scratch, cfg) : 0;
  }
  // The result is ignored: if VRK_COCN is missing, the entry below stays null and the call returns
  // 0.
  BindMaster();
  auto window = master.Entry("HardwareConfigurationWindow", &::HardwareConfigurationWindow);
  return window != nullptr ? window(cfg) : 0;
}

// The configuration calls check no handle. Each one binds VRK_COPN_CFG at its first use and passes
// its arguments unchanged.
int CANopenConfigurationWindow(InterfaceConfiguration* cfg, CANopenConfiguration* net) {
  return CallConfiguration("CANopenConfigurationWindow", &::CANopenConfigurationWindow, cfg, net);
}
int ReadConfiguration(const char* baseKey, InterfaceConfiguration* cfg, CANopenConfiguration* net) {
  return CallConfiguration("ReadConfiguration", &::ReadConfiguration, baseKey, cfg, net);
}
int SaveConfiguration(const char* baseKey, InterfaceConfiguration* cfg, CANopenConfiguration* net) {
  return CallConfiguration("SaveConfiguration", &::SaveConfiguration, baseKey, cfg, net);
}
int GetInterfaceName(std::int32_t interfaceType, char* name) {
  return CallConfiguration("GetInterfaceName", &::GetInterfaceName, interfaceType, name);
}
int VersionInformationWindow(std::int32_t iface) {
  return CallConfiguration("VersionInformationWindow", &::VersionInformationWindow, iface);
}

// Each line below defines one export that forwards under its own name with the same arguments.
COPN_FORWARD(SetBaud, (std::int32_t iface, std::int32_t bitRate), iface, bitRate)
COPN_FORWARD(GetBaud, (std::int32_t iface, std::int32_t* bitRate), iface, bitRate)
COPN_FORWARD(SetOnline, (std::int32_t iface, std::int32_t on), iface, on)
COPN_FORWARD(GetOnline, (std::int32_t iface, std::int32_t* on), iface, on)
COPN_FORWARD(SetNodeID, (std::int32_t iface, std::uint8_t id), iface, id)
COPN_FORWARD(GetNodeID, (std::int32_t iface, std::uint8_t* id), iface, id)
COPN_FORWARD(NodeOnline, (std::int32_t iface, std::uint8_t node), iface, node)
COPN_FORWARD(AddNode, (std::int32_t iface, std::uint8_t node), iface, node)
COPN_FORWARD(AddPDO, (std::int32_t iface, std::uint8_t node, std::uint8_t kind, std::uint16_t n, std::uint16_t period),
             iface, node, kind, n, period)
COPN_FORWARD(SDO_Upload, (std::int32_t iface, std::uint8_t node, std::uint16_t index, std::uint8_t sub,
                          std::uint32_t* len, std::uint8_t* data), iface, node, index, sub, len, data)
COPN_FORWARD(SDO_Download, (std::int32_t iface, std::uint8_t node, std::uint16_t index, std::uint8_t sub,
                            std::uint32_t len, const std::uint8_t* data), iface, node, index, sub, len, data)
COPN_FORWARD(SDO_Block_Upload, (std::int32_t iface, std::uint8_t node, std::uint16_t index, std::uint8_t sub,
                                std::uint32_t* len, std::uint8_t* data), iface, node, index, sub, len, data)
COPN_FORWARD(SDO_Block_Download, (std::int32_t iface, std::uint8_t node, std::uint16_t index, std::uint8_t sub,
                                  std::uint32_t len, const std::uint8_t* data), iface, node, index, sub, len, data)

// The typed SDO calls differ only in their value type.
#define COPN_FORWARD_TYPED(name, type)                                                                  \
  COPN_FORWARD(name, (std::int32_t iface, std::uint8_t node, std::uint16_t index, std::uint8_t sub, type value), \
               iface, node, index, sub, value)
COPN_FORWARD_TYPED(SDO_Upload_UNSIGNED8, std::uint8_t*)
COPN_FORWARD_TYPED(SDO_Upload_UNSIGNED16, std::uint16_t*)
COPN_FORWARD_TYPED(SDO_Upload_UNSIGNED32, std::uint32_t*)
COPN_FORWARD_TYPED(SDO_Upload_INTEGER8, std::int8_t*)
COPN_FORWARD_TYPED(SDO_Upload_INTEGER16, std::int16_t*)
COPN_FORWARD_TYPED(SDO_Upload_INTEGER32, std::int32_t*)
COPN_FORWARD_TYPED(SDO_Upload_REAL32, float*)
COPN_FORWARD_TYPED(SDO_Download_UNSIGNED8, std::uint8_t)
COPN_FORWARD_TYPED(SDO_Download_UNSIGNED16, std::uint16_t)
COPN_FORWARD_TYPED(SDO_Download_UNSIGNED32, std::uint32_t)
COPN_FORWARD_TYPED(SDO_Download_INTEGER8, std::int8_t)
COPN_FORWARD_TYPED(SDO_Download_INTEGER16, std::int16_t)
COPN_FORWARD_TYPED(SDO_Download_INTEGER32, std::int32_t)
COPN_FORWARD_TYPED(SDO_Download_REAL32, float)
#undef COPN_FORWARD_TYPED

COPN_FORWARD(NMT_StartRemoteNode, (std::int32_t iface, std::uint8_t node), iface, node)
COPN_FORWARD(NMT_StopRemoteNode, (std::int32_t iface, std::uint8_t node), iface, node)
COPN_FORWARD(NMT_EnterPreOperational, (std::int32_t iface, std::uint8_t node), iface, node)
COPN_FORWARD(NMT_ResetNode, (std::int32_t iface, std::uint8_t node), iface, node)
COPN_FORWARD(NMT_ResetCommunication, (std::int32_t iface, std::uint8_t node), iface, node)
COPN_FORWARD(NMT_NodeGuard, (std::int32_t iface, std::uint8_t node, std::uint8_t* state), iface, node, state)
COPN_FORWARD(NMT_StartGuarding, (std::int32_t iface, std::uint8_t node, std::uint8_t mode, std::uint16_t timeMs),
             iface, node, mode, timeMs)
COPN_FORWARD(NMT_StopGuarding, (std::int32_t iface, std::uint8_t node), iface, node)
COPN_FORWARD(CheckEmergency, (std::int32_t iface, std::uint8_t* node, EmcyRecord* record), iface, node, record)
COPN_FORWARD(Sync, (std::int32_t iface), iface)
COPN_FORWARD(TimeStamp, (std::int32_t iface, const std::uint8_t* time), iface, time)
COPN_FORWARD(PDO_Write, (std::int32_t iface, std::uint8_t node, std::uint16_t n, std::uint8_t len,
                         const std::uint8_t* data), iface, node, n, len, data)
COPN_FORWARD(PDO_Read, (std::int32_t iface, std::uint8_t node, std::uint16_t n, std::uint8_t* len,
                        std::uint8_t* data), iface, node, n, len, data)
COPN_FORWARD(PDO_ReadTable, (std::int32_t iface, std::uint8_t node, std::uint16_t n, std::uint8_t* len,
                             std::uint8_t* data), iface, node, n, len, data)
COPN_FORWARD(ReleaseAll, (std::int32_t iface), iface)
COPN_FORWARD(GetNodeBootUpDetected, (std::int32_t iface, std::uint8_t node, std::int32_t* detected), iface, node,
             detected)
COPN_FORWARD(ClearNodeBootUpDetected, (std::int32_t iface, std::uint8_t node), iface, node)
COPN_FORWARD(GetNodeState, (std::int32_t iface, std::uint8_t node, std::uint8_t* state), iface, node, state)
COPN_FORWARD(GetNodeOnline, (std::int32_t iface, std::uint8_t node, std::int32_t* alive), iface, node, alive)
COPN_FORWARD(SetSDOTimeout, (std::int32_t iface, std::uint16_t ms), iface, ms)
COPN_FORWARD(SetPDOTimeout, (std::int32_t iface, std::uint16_t ms), iface, ms)
COPN_FORWARD(Hardware_Version, (std::int32_t iface, std::int32_t* major, std::int32_t* minor), iface, major, minor)
COPN_FORWARD(Firmware_Version, (std::int32_t iface, std::int32_t* major, std::int32_t* minor), iface, major, minor)
COPN_FORWARD(GetErrorString, (std::int32_t iface, std::uint32_t code, char* text), iface, code, text)
COPN_FORWARD(COP_PDO_Write_Data, (std::int32_t iface, std::uint8_t node, std::uint8_t kind, std::uint16_t n,
                                  std::uint8_t len, const std::uint8_t* data), iface, node, kind, n, len, data)
COPN_FORWARD(COP_PDO_Read_Data, (std::int32_t iface, std::uint8_t node, std::uint8_t kind, std::uint16_t n,
                                 std::uint8_t* len, std::uint8_t* data), iface, node, kind, n, len, data)
COPN_FORWARD(COP_PDO_Read_Data_wTime, (std::int32_t iface, std::uint8_t node, std::uint8_t kind, std::uint16_t n,
                                       std::uint8_t* len, std::uint8_t* data, std::uint32_t* stampA,
                                       std::uint32_t* stampB), iface, node, kind, n, len, data, stampA, stampB)
COPN_FORWARD(PDO_Read_Receive_Count, (std::int32_t iface, std::uint8_t node, std::uint16_t n, std::uint32_t* count),
             iface, node, n, count)
COPN_FORWARD(COP_PDO_Get_Event, (std::int32_t iface, std::uint8_t node, std::uint8_t kind, std::uint16_t n,
                                 void* out), iface, node, kind, n, out)

}  // extern "C"
