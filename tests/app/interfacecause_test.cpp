// The line under "Cannot Open Interface": the interface of the settings and
// what to check, for each way a record names its interface.
#include <gtest/gtest.h>

#include <cstring>

#include "app/interfacecause.h"

namespace {

// Starts from a zero-filled record so fields not set here, such as SubType and Number, read as 0;
// the access point string must fit AccessPoint.
InterfaceConfiguration Record(std::int32_t type, std::int32_t port, std::int32_t comPort, const char* accessPoint) {
  InterfaceConfiguration record{};
  record.InterfaceType = type;
  record.Port = port;
  record.ComPort = comPort;
  std::strcpy(record.AccessPoint, accessPoint);
  return record;
}

TEST(InterfaceCause, NamesThePortCardOrBoardAndWhatToCheck) {
  // A board record is named by SubType and Number rather than a port, so both are set after
  // Record.
  InterfaceConfiguration board = Record(CAN_INTERFACE_IXXAT_VCI, 0, 0, "");
  board.SubType = 3;
  board.Number = 1;
  // The SST port 0x300 appears in decimal as 768, a QX240 with an empty access point counts as no
  // interface at all, and the unknown type 0x77 is named by its hex code with the serial-port
  // advice.
  const struct {
    InterfaceConfiguration record;
    const char* cause;
  } cases[] = {
      {Record(CAN_INTERFACE_AB_KFD, 0, 2, ""),
       "AB 1770-KFD on COM2: check that it is connected to COM2 and powered, and that no other program holds the port."},
      {Record(CAN_INTERFACE_QX240, 0, 0, "1"), "VRK QX240 on USB: check that it is plugged in and powered."},
      {Record(INTERFACE_QX24X, 0, 0, "QX24X-0001"),
       "VRK QX24X on USB (QX24X-0001): check that it is plugged in and powered."},
      {board, "IXXAT VCI board (type 3, number 1): check that the card is installed and its cable connected to the "
              "network."},
      {Record(CAN_INTERFACE_SST_CAN2A, 0x300, 0, ""),
       "SST CAN2A card at port 768: check that the card is installed and its cable connected to the network."},
      {Record(CAN_INTERFACE_QX240, 0, 0, ""), "No interface is configured: choose one under Network, Configuration."},
      {Record(0x77, 0, 1, ""),
       "interface of type 0x77 on COM1: check that it is connected to COM1 and powered, and that no other program "
       "holds the port."},
  };
  for (const auto& c : cases) EXPECT_EQ(InterfaceCause(c.record), c.cause);
}

}  // namespace
