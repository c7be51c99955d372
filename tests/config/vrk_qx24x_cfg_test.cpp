// The module window of the QX24X configuration library, as the drivers call
// it, testing through the real driver library against the bench's QX24X
// module on a pseudo-terminal and on USB.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <QTimer>

#include "config/dialogparts.h"
#include "drivers/usbdeviceclass.h"
#include "sim/qx24x/qx24xmodule.h"
#include "sim/qx24x/qx24xserialport.h"
#include "sim/qx24x/qx24xusbdevice.h"
#include "sim/usb/usbdeviceserver.h"
#include "tests/config/dialogtest.h"
#include "tests/config/slowtoclose.h"
#include "tests/platform/scoped_time_scale.h"
#include "tests/support/boundlibrary.h"
#include "tests/support/scratch.h"

namespace {

using namespace dialogtest;

struct Qx24xCfgLibrary : benchtest::BoundLibrary {
  Qx24xCfgLibrary() : BoundLibrary("VRK_QX24X_CFG.dll") {}
  BOUND_EXPORT(VRK_QX24X_HardwareConfigurationWindow, int(const char*, const char*, int*, InterfaceConfiguration*));
  BOUND_EXPORT(VersionInformationWindow, int(int));
};

// The function-local static binds the configuration library once, on the first call, and every
// later test in the process reuses that same binding.
const Qx24xCfgLibrary& Library() {
  static const Qx24xCfgLibrary library;
  return library;
}

// The value `out` starts with, so a test can tell whether the window wrote a card number back:
// after Ok without a Test it reads 0, after a Test it differs, and after a Cancel with no driver
// it is still this value.
constexpr std::int32_t kNoCard = -7;

class Qx24xDialogTest : public ::testing::Test {
 protected:
  // Only InterfaceType is set here; every other field of the record stays zero from its
  // value-initialization below, so a record starts with no port, no baud and an empty access
  // point.
  void SetUp() override {
    benchtest::UseOwnUsbDirectory();
    record.InterfaceType = INTERFACE_QX24X;
  }

  // Opens the library's window over `record` and `out` while `act` drives it, and returns the
  // window's result: 1 when the test presses Ok, 0 after Cancel. The driver name can be swapped
  // for one that does not exist.
  int ModuleWindow(const std::function<void(TForm&)>& act, const char* driver = "QX24X.DLL") {
    return WithWindow(
        [&] { return Library().VRK_QX24X_HardwareConfigurationWindow("VRK QX24X Configuration", driver, &out, &record); },
        act);
  }

  // Copies the message boxes the scoped services recorded, in the order they were shown, as (text,
  // caption) pairs, so a test compares the whole sequence at once.
  std::vector<std::pair<std::string, std::string>> Boxes() {
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const auto& box : services->boxes) boxes.emplace_back(box.text, box.caption);
    return boxes;
  }

  ScopedTimeScale fast{2};
  TScopedServices services;
  sim::Qx24xModule module;
  InterfaceConfiguration record{};
  int out = kNoCard;
};

// With a port in the record the window opens on RS232. Switching to USB lists both served modules
// by serial, and Ok after choosing the second writes that name and clears the serial fields.
TEST_F(Qx24xDialogTest, SerialRecordStartsInRs232AndSwitchingToUsbListsTheDevices) {
  sim::Qx24xModule second;
  sim::Qx24xUsbDevice first(module, "QX24X-0001");
  sim::Qx24xUsbDevice other(second, "QX24X-0002");
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(other.Start());
  record.ComPort = 2;
  record.ComBaud = 19200;
  ASSERT_EQ(ModuleWindow([](TForm& window) {
              EXPECT_EQ(window.Caption(), "VRK QX24X Configuration");
              EXPECT_EQ(window.BorderIcons(), 0u);
              EXPECT_TRUE(Find<TRadioButton>(window, "RadioButton_RS232")->Checked());
              EXPECT_EQ(Selected(Find<TComboBox>(window, "ComboBox_ComPort")), "COM2");
              EXPECT_EQ(Selected(Find<TComboBox>(window, "ComboBox_ComBaud")), "19200");
              EXPECT_FALSE(Find<TComboBox>(window, "ComboBox_AccessPoint")->Visible());
              Click(window, "RadioButton_USB");
              EXPECT_EQ(Entries(Find<TComboBox>(window, "ComboBox_AccessPoint")),
                        (std::vector<std::string>{"QX24X-0001", "QX24X-0002"}));
              EXPECT_FALSE(Find<TComboBox>(window, "ComboBox_ComPort")->Visible());
              Choose(window, "ComboBox_AccessPoint", "QX24X-0002");
              Press(window, "Button_Ok");
            }),
            1);
  // On USB the port and the baud come back as 0, so only the access point text identifies the
  // link.
  EXPECT_EQ((std::array{record.InterfaceType, record.ComPort, record.ComBaud}), (std::array{INTERFACE_QX24X, 0, 0}));
  EXPECT_EQ(Text(record), "QX24X-0002");
  EXPECT_EQ(out, 0);  // no Test ran
}

TEST_F(Qx24xDialogTest, TestOpensTheModuleOnUsbAndOnTheSerialLineShown) {
  sim::Qx24xUsbDevice usb(module, "QX24X-0001");
  ASSERT_TRUE(usb.Start());
  std::strcpy(record.AccessPoint, "QX24X-0001");
  ASSERT_EQ(ModuleWindow([](TForm& window) {
              EXPECT_EQ(Selected(Find<TComboBox>(window, "ComboBox_AccessPoint")), "QX24X-0001");
              Press(window, "Button_TestInterface");
              Press(window, "Button_Ok");
            }),
            1);
  // One successful Test shows exactly one box; a second box would make this comparison fail.
  EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{{"Interface Opened", "Success"}}));

  // The port chosen in the list is the one tested, before any Ok.
  sim::Qx24xSerialPort serial(module);
  ASSERT_TRUE(serial.Start());
  // Points COM3 at the pseudo-terminal's slave side for as long as `com3` lives, so choosing COM3
  // in the window reaches the simulated module.
  benchtest::ScopedEnv com3("FLASHWRIGHT_COM3", serial.SlavePath());
  // Resetting the whole record also clears AccessPoint, so after Ok on RS232 the text is expected
  // to be empty. Clearing the boxes leaves only the second window's boxes to compare.
  record = {};
  record.InterfaceType = INTERFACE_QX24X;
  services->boxes.clear();
  ASSERT_EQ(ModuleWindow([](TForm& window) {
              Click(window, "RadioButton_RS232");
              Press(window, "Button_TestInterface");  // COM1: nothing there
              Choose(window, "ComboBox_ComPort", "COM3");
              Press(window, "Button_TestInterface");
              Press(window, "Button_Ok");
            }),
            1);
  EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{{"Cannot Open Interface", "ERROR"},
                                                                         {"Interface Opened", "Success"}}));
  // The record left the baud at 0, yet Ok stores 57600, the value the window had selected.
  EXPECT_EQ((std::array{record.InterfaceType, record.ComPort, record.ComBaud}),
            (std::array{INTERFACE_QX24X, 3, 57600}));
  EXPECT_EQ(Text(record), "");
  EXPECT_NE(out, kNoCard);
}

// Closing the tested link waits on the module's answer: the window thread
// serves its events meanwhile, as it does while the link opens.
TEST_F(Qx24xDialogTest, TestClosesTheLinkOffTheWindowThread) {
  // While Test runs, the timer ticks every 2 ms and marks the device as served. A timer only fires
  // while the window thread handles its events, so ServedWhileClosing being true shows that the
  // close did not block that thread.
  SlowToCloseDevice<sim::Qx24xUsbDevice> usb({drivers::kQx24xUsbClass, 0x1d50, 0x024F, "QX24X-0001"}, module,
                                               "QX24X-0001");
  ASSERT_TRUE(usb.Start());
  QTimer ticking;
  QObject::connect(&ticking, &QTimer::timeout, [&] { usb.Served(); });
  ASSERT_EQ(ModuleWindow([&](TForm& window) {
              ticking.start(2);
              Press(window, "Button_TestInterface");
              ticking.stop();
              Press(window, "Button_Ok");
            }),
            1);
  EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{{"Interface Opened", "Success"}}));
  EXPECT_TRUE(usb.ServedWhileClosing());
}

// Binds the driver's own open and close calls, so the test can hold a port as the running program
// would.
struct Qx24xDriver : benchtest::BoundLibrary {
  Qx24xDriver() : BoundLibrary("QX24X.DLL") {}
  BOUND_EXPORT(OpenInterface, int(std::int32_t*, const InterfaceConfiguration*));
  BOUND_EXPORT(CloseInterface, int(std::int32_t));
};

// The program online on the module's port: a Test cannot open it again, and
// the window's own words come first with the reason under them.
TEST_F(Qx24xDialogTest, TestOfThePortTheProgramHoldsSaysWhoHoldsIt) {
  sim::Qx24xSerialPort serial(module);
  ASSERT_TRUE(serial.Start());
  benchtest::ScopedEnv com2("FLASHWRIGHT_COM2", serial.SlavePath());
  record.ComPort = 2;
  record.ComBaud = 57600;
  const Qx24xDriver driver;
  std::int32_t online = -1;
  // A nonzero result means the open succeeded and `online` holds the card. The window's Test of
  // COM2 then has to fail, and its box joins the window's words and the reason with CR LF.
  ASSERT_NE(driver.OpenInterface(&online, &record), 0);
  ModuleWindow([](TForm& window) {
    Press(window, "Button_TestInterface");
    Press(window, "Button_Cancel");
  });
  EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{
                         {"Cannot Open Interface\r\nCOM2 is in use by this program.", "ERROR"}}));
  // Closing still succeeds, so the failed Test neither closed nor took over the card the program
  // holds.
  EXPECT_NE(driver.CloseInterface(online), 0);  // the program's card is still its own
}

// With a driver name that cannot be loaded, the access point list falls back to the single entry
// "1". Cancel then returns 0.
TEST_F(Qx24xDialogTest, WithoutTheDriverLibraryTestReportsItAndCancelHandsNothingBack) {
  std::strcpy(record.AccessPoint, "QX24X-0001");
  const InterfaceConfiguration before = record;
  EXPECT_EQ(ModuleWindow(
                [](TForm& window) {
                  EXPECT_EQ(Entries(Find<TComboBox>(window, "ComboBox_AccessPoint")), std::vector<std::string>{"1"});
                  Press(window, "Button_TestInterface");
                  Press(window, "Button_Cancel");
                },
                "QX2XX_MISSING.DLL"),
            0);
  EXPECT_EQ(Boxes(), (std::vector<std::pair<std::string, std::string>>{{"Cannot Find Driver", "ERROR"}}));
  // Comparing the raw bytes shows that Cancel left every field of the record, including the access
  // point text, exactly as it was.
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  EXPECT_EQ(out, kNoCard);
}

TEST(Qx24xVersionWindow, ShowsAnEmptyList) {
  // The list starts with a placeholder, so an empty result proves that the lambda ran and read the
  // list box.
  std::vector<std::string> lines{"not read"};
  EXPECT_EQ(WithWindow([] { return Library().VersionInformationWindow(3); },
                       [&](TForm& window) { lines = Entries(Find<TListBox>(window, "ListBox_Version")); }),
            0);
  EXPECT_TRUE(lines.empty());
}

TEST(UsbDeviceNames, StayWithinTheBufferWhateverCountTheDriverReports) {
  struct Case {
    std::string bytes;  // the buffer's whole content
    std::uint32_t count;
    std::vector<std::string> names;
  };
  // Trace of the cases. A count of 1 keeps only "A-1". A count of 4000 stops at the first empty
  // name, after "B-2". In the 7-byte buffer "B-2" has no terminator and is dropped. 512 bytes with
  // no terminator at all give no names.
  const Case cases[] = {
      {std::string("A-1\0B-2\0", 8), 2, {"A-1", "B-2"}},
      {std::string("A-1\0B-2\0", 8), 1, {"A-1"}},
      {std::string("A-1\0B-2\0\0\0\0\0", 12), 4000, {"A-1", "B-2"}},  // an empty name ends the list
      {std::string("A-1\0B-2", 7), 2, {"A-1"}},                      // a name cut by the buffer's end
      {std::string(512, 'x'), 1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialogparts::UsbDeviceNames(c.bytes.data(), c.bytes.size(), c.count), c.names)
        << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
