#include "app/interfacecause.h"

#include <cstdio>
#include <cstring>

#include "platform/registry.h"

namespace {

std::string AccessPointOf(const InterfaceConfiguration& record) {
  return std::string(record.AccessPoint, strnlen(record.AccessPoint, sizeof record.AccessPoint));
}

std::string KindOf(std::int32_t type) {
  if (const char* name = InterfaceDisplayName(type)) return name;
  char text[32];
  std::snprintf(text, sizeof text, "interface of type 0x%X", static_cast<unsigned>(type));
  return text;
}

// The adapters and modules that a USB cable or a serial line attaches, as
// opposed to the cards inside the machine.
bool IsAttachedAdapter(std::int32_t type) {
  return type == CAN_INTERFACE_QX240 || type == DNET_INTERFACE_QX241 || type == COPN_INTERFACE_QX242 ||
         type == INTERFACE_QX24X || type == INTERFACE_QX262;
}

constexpr const char* kCheckCard = "check that the card is installed and its cable connected to the network.";

}  // namespace

std::string InterfaceCause(const InterfaceConfiguration& record) {
  const std::string kind = KindOf(record.InterfaceType);
  const std::string accessPoint = AccessPointOf(record);
  if (record.ComPort != 0) {
    const std::string port = "COM" + std::to_string(record.ComPort);
    return kind + " on " + port + ": check that it is connected to " + port +
           " and powered, and that no other program holds the port.";
  }
  if (record.InterfaceType == CAN_INTERFACE_IXXAT_VCI) {
    const std::string name = accessPoint.empty() ? "" : " \"" + accessPoint + "\"";
    return kind + " board" + name + " (type " + std::to_string(record.SubType) + ", number " +
           std::to_string(record.Number) + "): " + kCheckCard;
  }
  if (IsAttachedAdapter(record.InterfaceType) && !accessPoint.empty()) {
    const bool namedDevice = accessPoint != "1";  // "1": the one adapter on USB
    return kind + " on USB" + (namedDevice ? " (" + accessPoint + ")" : "") +
           ": check that it is plugged in and powered.";
  }
  if (!accessPoint.empty()) return kind + " card at access point \"" + accessPoint + "\": " + kCheckCard;
  if (record.Port != 0) return kind + " card at port " + std::to_string(record.Port) + ": " + kCheckCard;
  // A damaged settings file leaves the interface unread rather than unset:
  // the file is what to mend, and a choice made in the windows could not be
  // stored in it.
  const std::string damage = platform::RegistryFileError();
  if (!damage.empty()) return SettingsUnreadable(damage);
  return "No interface is configured: choose one under Network, Configuration.";
}

bool InterfaceConfigured(const InterfaceConfiguration& record) {
  return record.ComPort != 0 || record.InterfaceType == CAN_INTERFACE_IXXAT_VCI || !AccessPointOf(record).empty() ||
         record.Port != 0;
}

std::string SettingsUnreadable(const std::string& cause) {
  return "The interface settings cannot be read.\r\n" + cause;
}

std::string LibraryCause(const char* libraryName) {
  return std::string(libraryName) + " cannot be loaded: check that it lies beside the program.";
}

std::string CannotOpenInterface(const std::string& cause) { return "Cannot Open Interface\r\n" + cause; }
