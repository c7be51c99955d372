// The exported API of vrk_can.so without an open card.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "can/client/canaccessclient.h"
#include "platform/lasterror.h"
#include "vrkcanlibrary.h"

namespace {

class ExportsTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp skips the test body, so no test here calls an entry point of a
  // library that failed to load.
  void SetUp() override { ASSERT_TRUE(can.Loaded()); }
  // Each test gets its own instance as a fixture member; every entry point below is reached
  // through it.
  VrkCanLibrary can;
};

// This fixture never opens a card, so passing this handle exercises each export's path for a card
// that is not open.
constexpr std::int32_t kNoCard = 12345;

TEST_F(ExportsTest, EveryEntryPointIsExported) {
  // The list is checked against a fixed count next, so a name added or dropped here without
  // updating 76 fails the test.
  const char* names[] = {
      "OpenCard", "OpenInterface", "CloseCard", "CloseInterface", "LoadDriver", "UnloadDriver",
      "SetRegistryPath", "CAN_Transmit", "CAN_Receive", "CAN_Read_Wait", "CAN_Read_ID",
      "CAN_Read_ID_Wait", "CAN_Write_Wait", "CAN_Write_Buffered", "CAN_Write_Buffered_HP",
      "CAN_Write_Wait_Buffered", "CAN_Read_Wait_Buffered", "CAN_Read_ID_Wait_Buffered",
      "CAN_Read_ID_Wait_Buffered_Queue", "Check_CanTx", "Check_CanRx", "SetBufferedMode",
      "CAN_RegisterBufferedReceiveEvent", "CAN_Read_Buffered", "CAN_Read_ID_Buffered",
      "CAN_Read_Buffered_Queue", "CAN_Read_ID_Buffered_Queue", "CreateQueue", "QueueMessage",
      "QueueGenericMessage", "CAN_SetOnline", "CAN_GetOnline", "CAN_SetBaud", "CAN_GetBaud",
      "CAN_SetId", "CAN_AddFilter", "CAN_RemoveFilter", "CAN_RegisterReceiveEvent",
      "CAN_Set_TimeStampMode", "CAN_Reset", "CAN_GetGlobalMaskShort", "CAN_GetLastMessageMask",
      "CAN_GetTSeg1", "CAN_GetGlobalMaskLong", "CAN_GetBrp", "CAN_GetSjw", "CAN_GetTSeg2",
      "CAN_GetMessageArbitration", "CAN_SetSjw", "CAN_SetGlobalMaskShort",
      "CAN_SetGlobalMaskLong", "CAN_SetLastMessageMask", "CAN_SetBrp", "CAN_SetTSeg1",
      "CAN_SetTSeg2", "CAN_SetMessageArbitration", "FirmwareUpgrade", "Hardware_Version",
      "Firmware_Version", "GetErrorBuf", "Parameter_Get_USIGN8", "Parameter_Get_USIGN16",
      "Parameter_Get_USIGN32", "Parameter_Get_ARRAY", "Parameter_Set_USIGN8",
      "Parameter_Set_USIGN16", "Parameter_Set_USIGN32", "Parameter_Set_ARRAY", "DLL_Name",
      "DLL_Version", "CANConfigurationWindow", "SaveConfiguration", "ReadConfiguration",
      "GetInterfaceName", "VersionInformationWindow", "HardwareConfigurationWindow"};
  EXPECT_EQ(std::size(names), 76u);
  // The pointer is only compared with nullptr and never called, so the signature void() given to
  // Entry does not matter.
  for (const char* name : names) EXPECT_NE(can.Entry<void()>(name), nullptr) << name;
  // Clients look these up; the library does not offer them.
  EXPECT_EQ(can.Entry<void()>("DisplayConfigurationWindow"), nullptr);
  EXPECT_EQ(can.Entry<void()>("ProcessCanMessages"), nullptr);
}

// Level 0 names the library itself and is answered without a card. In the bench test, level 1
// reaches the driver below an open card, which reports 1.7 against the library's own 1.4 here.
TEST_F(ExportsTest, LevelZeroAnswersForTheLibraryWithoutACard) {
  // Seeded with "x" so the string comparison proves the call wrote the name.
  char name[32] = "x";
  EXPECT_EQ(VRK_CAN(can, DLL_Name)(kNoCard, 0, name), 1);
  EXPECT_STREQ(name, "VRK_CAN");
  std::int32_t major = 0, minor = 0;
  EXPECT_EQ(VRK_CAN(can, DLL_Version)(kNoCard, 0, &major, &minor), 1);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 4);
  // Lower levels need an open card.
  std::strcpy(name, "untouched");
  // A refused level leaves the caller's buffer as it was; the next line checks that the seeded
  // text survived.
  EXPECT_EQ(VRK_CAN(can, DLL_Name)(kNoCard, 1, name), 0);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(VRK_CAN(can, DLL_Version)(kNoCard, 1, &major, &minor), 0);
}

// LoadDriver and UnloadDriver succeed with no card open, while SetRegistryPath returns 0 for this
// path.
TEST_F(ExportsTest, CardlessCallsAnswerAsDocumented) {
  EXPECT_EQ(VRK_CAN(can, LoadDriver)(), 1);
  EXPECT_EQ(VRK_CAN(can, UnloadDriver)(), 1);
  EXPECT_EQ(VRK_CAN(can, SetRegistryPath)("\\Software\\"), 0);
  std::int32_t card = 7;
  InterfaceSettings settings{};
  // The handle is seeded with 7 so the check that follows proves a failed open overwrites the
  // out-argument with -1 rather than leaving it alone.
  EXPECT_EQ(VRK_CAN(can, OpenCard)(&card, 2, &settings), 0);
  EXPECT_EQ(card, -1);
  InterfaceConfiguration configuration{};
  configuration.InterfaceType = 0x10001;  // a DeviceNet interface, not a CAN one
  card = 7;
  // OpenInterface keeps the same rule as OpenCard: a type it does not take writes -1 to the
  // handle.
  EXPECT_EQ(VRK_CAN(can, OpenInterface)(&card, &configuration), 0);
  EXPECT_EQ(card, -1);
  // Both the IXXAT type, in this fixture, and the unknown type 0x99 return 0. In the bench test a
  // QX240 record instead gets its own address back.
  for (std::int32_t type : {CAN_INTERFACE_IXXAT_VCI, 0x99}) {
    configuration.InterfaceType = type;
    EXPECT_EQ(VRK_CAN(can, HardwareConfigurationWindow)(&configuration), 0) << type;
  }
}

// Null pointers are refused with 0. Only OpenCard's last error is checked to be the
// invalid-parameter code.
TEST_F(ExportsTest, NullArgumentsAreRefused) {
  // Cleared first so that the code read afterwards can only come from the OpenCard call.
  platform::SetLastError(0);
  EXPECT_EQ(VRK_CAN(can, OpenCard)(nullptr, CAN_INTERFACE_QX240, nullptr), 0);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  EXPECT_EQ(VRK_CAN(can, OpenInterface)(nullptr, nullptr), 0);
  EXPECT_EQ(VRK_CAN(can, DLL_Name)(kNoCard, 0, nullptr), 0);
  EXPECT_EQ(VRK_CAN(can, HardwareConfigurationWindow)(nullptr), 0);
}

// Every call on a card that is not open fails without effect.
TEST_F(ExportsTest, CallsOnAnUnknownCardFail) {
  // One set of scratch arguments serves every call, captured by reference; their values are
  // arbitrary because only each return value is checked.
  CanMessage frame{};
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::uint16_t u16 = 0;
  std::uint8_t u8 = 0, buffer[64] = {};
  char text[64] = {};
  const std::int32_t c = kNoCard;
  // Each call is paired with its name so that a failing entry point is named in the message
  // printed by the loop below.
  const std::pair<const char*, std::function<int()>> calls[] = {
      {"CloseCard", [&] { return VRK_CAN(can, CloseCard)(c); }},
      {"CloseInterface", [&] { return VRK_CAN(can, CloseInterface)(c); }},
      {"CAN_Transmit", [&] { return VRK_CAN(can, CAN_Transmit)(c, &frame); }},
      {"CAN_Receive", [&] { return VRK_CAN(can, CAN_Receive)(c, &frame); }},
      {"CAN_Read_Wait", [&] { return VRK_CAN(can, CAN_Read_Wait)(c, &frame, 100); }},
      {"CAN_Read_ID", [&] { return VRK_CAN(can, CAN_Read_ID)(c, &frame, 1, 1); }},
      {"CAN_Read_ID_Wait", [&] { return VRK_CAN(can, CAN_Read_ID_Wait)(c, &frame, 1, 1, 100); }},
      {"CAN_Write_Wait", [&] { return VRK_CAN(can, CAN_Write_Wait)(c, &frame, 100); }},
      {"CAN_Write_Buffered", [&] { return VRK_CAN(can, CAN_Write_Buffered)(c, &frame); }},
      {"CAN_Write_Buffered_HP", [&] { return VRK_CAN(can, CAN_Write_Buffered_HP)(c, &frame); }},
      {"CAN_Write_Wait_Buffered", [&] { return VRK_CAN(can, CAN_Write_Wait_Buffered)(c, &frame, 1); }},
      {"CAN_Read_Wait_Buffered", [&] { return VRK_CAN(can, CAN_Read_Wait_Buffered)(c, &frame, 100); }},
      {"CAN_Read_ID_Wait_Buffered",
       [&] { return VRK_CAN(can, CAN_Read_ID_Wait_Buffered)(c, &frame, 1, 1, 100); }},
      {"CAN_Read_ID_Wait_Buffered_Queue",
       [&] { return VRK_CAN(can, CAN_Read_ID_Wait_Buffered_Queue)(c, &frame, 1, 1, 100, 1); }},
      {"Check_CanTx", [&] { return VRK_CAN(can, Check_CanTx)(c); }},
      {"Check_CanRx", [&] { return VRK_CAN(can, Check_CanRx)(c); }},
      {"SetBufferedMode", [&] { return VRK_CAN(can, SetBufferedMode)(c, 1); }},
      {"CAN_RegisterBufferedReceiveEvent",
       [&] { return VRK_CAN(can, CAN_RegisterBufferedReceiveEvent)(c, 1, 1); }},
      {"CAN_Read_Buffered", [&] { return VRK_CAN(can, CAN_Read_Buffered)(c, &frame); }},
      {"CAN_Read_ID_Buffered", [&] { return VRK_CAN(can, CAN_Read_ID_Buffered)(c, &frame, 1, 0); }},
      {"CAN_Read_Buffered_Queue", [&] { return VRK_CAN(can, CAN_Read_Buffered_Queue)(c, &frame, 1); }},
      {"CAN_Read_ID_Buffered_Queue",
       [&] { return VRK_CAN(can, CAN_Read_ID_Buffered_Queue)(c, &frame, 1, 0, 1); }},
      {"CreateQueue", [&] { return VRK_CAN(can, CreateQueue)(c, 1, 1, &i32); }},
      {"QueueMessage", [&] { return VRK_CAN(can, QueueMessage)(c, &frame, 1); }},
      {"QueueGenericMessage", [&] { return VRK_CAN(can, QueueGenericMessage)(c, &frame); }},
      {"CAN_SetOnline", [&] { return VRK_CAN(can, CAN_SetOnline)(c, 1); }},
      {"CAN_GetOnline", [&] { return VRK_CAN(can, CAN_GetOnline)(c, &i32); }},
      {"CAN_SetBaud", [&] { return VRK_CAN(can, CAN_SetBaud)(c, 125000); }},
      {"CAN_GetBaud", [&] { return VRK_CAN(can, CAN_GetBaud)(c, &u32); }},
      {"CAN_SetId", [&] { return VRK_CAN(can, CAN_SetId)(c, 1); }},
      {"CAN_AddFilter", [&] { return VRK_CAN(can, CAN_AddFilter)(c, 0x407); }},
      {"CAN_RemoveFilter", [&] { return VRK_CAN(can, CAN_RemoveFilter)(c, 0xFFFFFFFF); }},
      {"CAN_RegisterReceiveEvent", [&] { return VRK_CAN(can, CAN_RegisterReceiveEvent)(c, 1, 1); }},
      {"CAN_Set_TimeStampMode", [&] { return VRK_CAN(can, CAN_Set_TimeStampMode)(c, 1); }},
      {"CAN_Reset", [&] { return VRK_CAN(can, CAN_Reset)(c); }},
      {"CAN_GetGlobalMaskShort", [&] { return VRK_CAN(can, CAN_GetGlobalMaskShort)(c, &i32); }},
      {"CAN_GetGlobalMaskLong", [&] { return VRK_CAN(can, CAN_GetGlobalMaskLong)(c, &i32); }},
      {"CAN_GetLastMessageMask", [&] { return VRK_CAN(can, CAN_GetLastMessageMask)(c, &i32); }},
      {"CAN_GetMessageArbitration",
       [&] { return VRK_CAN(can, CAN_GetMessageArbitration)(c, &i32, &i32); }},
      {"CAN_GetBrp", [&] { return VRK_CAN(can, CAN_GetBrp)(c, &i32); }},
      {"CAN_GetSjw", [&] { return VRK_CAN(can, CAN_GetSjw)(c, &i32); }},
      {"CAN_GetTSeg1", [&] { return VRK_CAN(can, CAN_GetTSeg1)(c, &i32); }},
      {"CAN_GetTSeg2", [&] { return VRK_CAN(can, CAN_GetTSeg2)(c, &i32); }},
      {"CAN_SetGlobalMaskShort", [&] { return VRK_CAN(can, CAN_SetGlobalMaskShort)(c, 1); }},
      {"CAN_SetGlobalMaskLong", [&] { return VRK_CAN(can, CAN_SetGlobalMaskLong)(c, 1); }},
      {"CAN_SetLastMessageMask", [&] { return VRK_CAN(can, CAN_SetLastMessageMask)(c, 1); }},
      {"CAN_SetMessageArbitration", [&] { return VRK_CAN(can, CAN_SetMessageArbitration)(c, 1, 1); }},
      {"CAN_SetBrp", [&] { return VRK_CAN(can, CAN_SetBrp)(c, 1); }},
      {"CAN_SetSjw", [&] { return VRK_CAN(can, CAN_SetSjw)(c, 1); }},
      {"CAN_SetTSeg1", [&] { return VRK_CAN(can, CAN_SetTSeg1)(c, 1); }},
      {"CAN_SetTSeg2", [&] { return VRK_CAN(can, CAN_SetTSeg2)(c, 1); }},
      {"FirmwareUpgrade", [&] { return VRK_CAN(can, FirmwareUpgrade)(c); }},
      {"Hardware_Version", [&] { return VRK_CAN(can, Hardware_Version)(c, &i32, &i32); }},
      {"Firmware_Version", [&] { return VRK_CAN(can, Firmware_Version)(c, &i32, &i32); }},
      {"GetErrorBuf", [&] { return VRK_CAN(can, GetErrorBuf)(c, text); }},
      {"Parameter_Get_USIGN8", [&] { return VRK_CAN(can, Parameter_Get_USIGN8)(c, 1, &u8); }},
      {"Parameter_Get_USIGN16", [&] { return VRK_CAN(can, Parameter_Get_USIGN16)(c, 1, &u16); }},
      {"Parameter_Get_USIGN32", [&] { return VRK_CAN(can, Parameter_Get_USIGN32)(c, 1, &u32); }},
      {"Parameter_Get_ARRAY", [&] { return VRK_CAN(can, Parameter_Get_ARRAY)(c, 1, &u8, buffer); }},
      {"Parameter_Set_USIGN8", [&] { return VRK_CAN(can, Parameter_Set_USIGN8)(c, 1, 1); }},
      {"Parameter_Set_USIGN16", [&] { return VRK_CAN(can, Parameter_Set_USIGN16)(c, 1, 1); }},
      {"Parameter_Set_USIGN32", [&] { return VRK_CAN(can, Parameter_Set_USIGN32)(c, 1, 1); }},
      {"Parameter_Set_ARRAY", [&] { return VRK_CAN(can, Parameter_Set_ARRAY)(c, 1, 3, buffer); }},
  };
  // Every entry point must return 0 for the unopened handle; one failure does not stop the rest,
  // since EXPECT is used.
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), 0) << name;
}

// The masters' binding of VRK_CAN: until it is bound, and for a name VRK_CAN
// does not offer, a wrapper answers 0 without calling anything.
TEST(CanAccessClientTest, BindsEveryNameVrkCanOffersAndAnswersZeroWhereNoneIsBound) {
  // Reset first so that no binding left by an earlier test in the same process is still in place.
  // With nothing bound, the wrapper returns 0 and never writes the buffer.
  canclient::ResetCanAccessBindings();
  char name[16] = "untouched";
  EXPECT_EQ(canclient::DLL_Name(0, 0, name), 0);
  EXPECT_STREQ(name, "untouched");

  // VRK_CAN offers neither "DisplayConfigurationWindow" nor
  // "ProcessCanMessages"; the DeviceNet master does not look up
  // "OpenInterface" at all.
  ASSERT_EQ(canclient::BindCanAccess(canclient::Flavour::kDeviceNet), 1);
  // The DeviceNet flavour binds 55 names, none of them OpenInterface; its call below shows that.
  EXPECT_EQ(canclient::BoundEntryPointCount(), 55);
  InterfaceConfiguration record{};
  std::int32_t card = 0;
  // With OpenInterface unbound, the wrapper returns 0 without calling the library, so the handle
  // keeps its 0 instead of the library's -1.
  EXPECT_EQ(canclient::OpenInterface(&card, &record), 0);
  EXPECT_EQ(card, 0) << "VRK_CAN writes -1 for a type it does not know: it was not called";
  // DLL_Name is bound now, so level 0 answers from the library just as in the cardless test above.
  EXPECT_EQ(canclient::DLL_Name(0, 0, name), 1);
  EXPECT_STREQ(name, "VRK_CAN");

  canclient::ResetCanAccessBindings();
  // Rebinding after a reset starts from an empty table, so the count that follows is the CANopen
  // flavour's alone.
  ASSERT_EQ(canclient::BindCanAccess(canclient::Flavour::kCanopen), 1);
  // The CANopen flavour binds 56 names, and OpenInterface is among them.
  EXPECT_EQ(canclient::BoundEntryPointCount(), 56);
  EXPECT_EQ(canclient::OpenInterface(&card, &record), 0);
  // The call reaches the library this time, which writes -1 because the zeroed record's interface
  // type is not one it opens.
  EXPECT_EQ(card, -1);

  canclient::ResetCanAccessBindings();
  // A reset drops every binding, leaving the count at zero for any test that runs after.
  EXPECT_EQ(canclient::BoundEntryPointCount(), 0);
}

}  // namespace
