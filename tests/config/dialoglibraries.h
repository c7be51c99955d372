/*
 * Gives tests typed access to the windows of the CAN and DeviceNet configuration libraries. Each
 * struct loads its library by file name through BoundLibrary and binds one export per window under
 * the signature its callers use; the accessors hold one instance per library for the whole test
 * binary.
 */
#pragma once
// The CAN and DeviceNet configuration libraries as their callers bind them,
// each loaded once for the test binary.
#include "records/interfaceconfiguration.h"
#include "tests/support/boundlibrary.h"

namespace dialogtest {

// Binds the CAN library's network window, its four hardware windows and its version window.
struct CanCfgLibrary : benchtest::BoundLibrary {
  CanCfgLibrary() : BoundLibrary("VRK_CAN_CFG.dll") {}
  BOUND_EXPORT(CANConfigurationWindow, int(InterfaceConfiguration*, CANConfiguration*));
  BOUND_EXPORT(SST_CAN2A_HardwareConfigurationWindow, int(InterfaceConfiguration*));
  BOUND_EXPORT(AB_KFD1770_HardwareConfigurationWindow, int(InterfaceConfiguration*));
  BOUND_EXPORT(VRK_QX240S_HardwareConfigurationWindow, int(InterfaceConfiguration*));
  BOUND_EXPORT(VRK_QX240U_HardwareConfigurationWindow, int(InterfaceConfiguration*));
  BOUND_EXPORT(VersionInformationWindow, int(int));
};

// VRK_QX241U_HardwareConfigurationWindow is bound as int(int), unlike the other hardware windows,
// which take a record.
struct DnetCfgLibrary : benchtest::BoundLibrary {
  DnetCfgLibrary() : BoundLibrary("VRK_DNET_CFG.dll") {}
  BOUND_EXPORT(DeviceNetConfigurationWindow, int(InterfaceConfiguration*, DeviceNetConfiguration*));
  BOUND_EXPORT(VRK_QX241S_HardwareConfigurationWindow, int(InterfaceConfiguration*));
  BOUND_EXPORT(VRK_QX241U_HardwareConfigurationWindow, int(int));
  BOUND_EXPORT(SST_DNSCAN_HardwareConfigurationWindow, int(InterfaceConfiguration*));
  BOUND_EXPORT(VersionInformationWindow, int(int));
};

// A function-local static loads the library on first use and shares it across tests.
inline const CanCfgLibrary& CanCfg() {
  static const CanCfgLibrary library;
  return library;
}

inline const DnetCfgLibrary& DnetCfg() {
  static const DnetCfgLibrary library;
  return library;
}

}  // namespace dialogtest
