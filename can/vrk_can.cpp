/*
 * Exposes a C entry-point set in which nearly every call looks up an open card by its handle
 * through FindCard and forwards to that card's back-end (Query, Apply, GetParameter, Receive and
 * the like) or to the card's own buffered rings and queues. Calls whose given out-pointer or
 * record is null set the last error to invalid parameter and return 0; an unknown handle also
 * gives 0, with no last error set here. Waiting reads come in two kinds: direct ones retry the
 * back-end every 10 ms, while buffered ones sleep on the card's received-frame count between
 * tries. Configuration dialogs and stored settings are handed to CallCanConfig, and hardware
 * windows are chosen by interface type.
 */
#include "can/vrk_can.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "can/canconfigbinding.h"
#include "can/cardtable.h"
#include "can/ixxatbackend.h"
#include "can/qx240backend.h"
#include "platform/clock.h"
#include "platform/iochannel.h"
#include "platform/lasterror.h"

namespace {

// Reported by DLL_Version at level 0, so it reads 1.4.
constexpr std::int32_t kVersionMajor = 1;
constexpr std::int32_t kVersionMinor = 4;
// Retry period shared by both kinds of waiting read.
constexpr std::uint32_t kReadRetryMs = 10;
constexpr std::chrono::milliseconds kReadRetry{kReadRetryMs};

// Null out-values and records are refused before anything happens.
template <typename... Pointers>
bool AllGiven(Pointers... pointers) {
  // With no pointers the fold is true; with AllGiven(card, settings) and settings null it is
  // false, and the last error is set before returning.
  if ((... && (pointers != nullptr))) return true;
  platform::SetLastError(platform::kErrorInvalidParameter);
  return false;
}

// Runs op on the open card with that handle; 0 for an unknown handle.
template <typename Op>
int WithCard(std::int32_t handle, Op op) {
  // FindCard gives null for a handle that is not open, so op never runs on a missing card.
  CanCard* card = FindCard(handle);
  // The cast lets op return bool or int; a bool becomes 1 or 0.
  return card != nullptr ? static_cast<int>(op(*card)) : 0;
}

// Reads one back-end query into a caller value of type T, passing the caller's current value in
// and writing the answer back only on success.
template <typename T>
int QueryValue(std::int32_t handle, CanQuery query, T* value) {
  if (!AllGiven(value)) return 0;
  return WithCard(handle, [&](CanCard& card) {
    // The back-end sees the caller's value widened: an int32 of -1 goes in as 0xFFFFFFFF and comes
    // back as -1.
    auto wide = static_cast<std::uint32_t>(*value);
    const int result = card.Backend().Query(card.Handle(), query, &wide);
    // On failure the caller's value is left as it was.
    if (result != 0) *value = static_cast<T>(wide);
    return result;
  });
}

// Sends one setting to the back-end; the caller has already cast the value to 32 bits.
int ApplySetting(std::int32_t handle, CanSetting setting, std::uint32_t value) {
  return WithCard(handle, [&](CanCard& card) {
    return card.Backend().Apply(card.Handle(), setting, value);
  });
}

// Like QueryValue, but the wide value starts at 0 rather than at the caller's value.
template <typename T>
int GetParameterValue(std::int32_t handle, std::uint16_t number, ParameterWidth width, T* value) {
  if (!AllGiven(value)) return 0;
  return WithCard(handle, [&](CanCard& card) {
    std::uint32_t wide = 0;
    const int result = card.Backend().GetParameter(card.Handle(), number, width, &wide);
    // For a narrower T only the low bits survive: 0x1234 read as a uint8 gives 0x34.
    if (result != 0) *value = static_cast<T>(wide);
    return result;
  });
}

// Writes one parameter of the given width; the value is always passed as 32 bits.
int SetParameterValue(std::int32_t handle, std::uint16_t number, ParameterWidth width,
                      std::uint32_t value) {
  return WithCard(handle, [&](CanCard& card) {
    return card.Backend().SetParameter(card.Handle(), number, width, value);
  });
}

// One try of a waiting read. *gone tells whether it failed because the
// interface has vanished, so that no frame can come any more. A try that sets
// no last error leaves the caller's as it was.
template <typename Attempt>
int TryRead(Attempt attempt, bool* gone) {
  // The caller's last error is kept so it can be restored if this try sets none.
  const std::uint32_t before = platform::GetLastError();
  // Cleared first, so any code read afterwards came from this try alone.
  platform::SetLastError(platform::kErrorSuccess);
  const int result = attempt();
  // A try that failed for another reason is not gone, so the waiting loops keep trying.
  const std::uint32_t code = platform::GetLastError();
  *gone = result == 0 && code == platform::kErrorDeviceNotConnected;
  // An error set by the try stays for the caller to see.
  if (code == platform::kErrorSuccess) platform::SetLastError(before);
  return result;
}

// Tries once and then every 10 ms: max(1, timeout / 10) tries in all, fewer
// once the interface has vanished.
template <typename Attempt>
int PollingRead(std::uint32_t timeoutMs, Attempt attempt) {
  // Timeout 35 gives 3 tries, 5 or 0 give 1 try, 100 gives 10.
  const std::uint32_t tries = std::max<std::uint32_t>(1, timeoutMs / kReadRetryMs);
  bool gone = false;
  for (std::uint32_t done = 0; done < tries; ++done) {
    // Any nonzero result, including a matched frame, ends the wait at once.
    if (const int result = TryRead(attempt, &gone); result != 0) return result;
    if (gone) return 0;
    // A failed try is followed by a 10 ms sleep before the next count check.
    platform::Sleep(kReadRetryMs);
  }
  return 0;
}

// Tries again whenever frames reach the card's rings, at the latest every
// 10 ms, until the time-out has passed or the interface has vanished.
template <typename Attempt>
int BufferedWaitingRead(std::int32_t handle, std::uint32_t timeoutMs, Attempt attempt) {
  // The deadline is fixed once, so time spent in tries counts against the time-out.
  const auto deadline = platform::ProcessTime() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Looked up again on every pass, since the card may be closed while the caller waits.
    CanCard* card = FindCard(handle);
    // The count is taken before the try, so the wait below is measured against the rings as they
    // stood before it.
    const std::uint64_t seen = card != nullptr ? card->ReceivedCount() : 0;
    bool gone = false;
    if (const int result = TryRead(attempt, &gone); result != 0) return result;
    const auto now = platform::ProcessTime();
    // Without a card there is nothing to wait on, so a failed try ends the read.
    if (card == nullptr || gone || now >= deadline) return 0;
    // Waits the shorter of the time left and 10 ms: with 25 ms left it waits 10, with 4 ms left it
    // waits 4.
    card->WaitForFramesAfter(seen, std::min<std::chrono::nanoseconds>(deadline - now, kReadRetry));
  }
}

// Reads straight from the back-end, bypassing the card's rings.
int ReceiveDirect(std::int32_t handle, CanMessage* frame) {
  return WithCard(handle, [&](CanCard& card) { return card.Backend().Receive(card.Handle(), frame); });
}

// Bits set in mask must equal those in code: code 0x100, mask 0x700 and Id 0x1A5 give (0x0A5 &
// 0x700) == 0, a match.
int ReceiveDirectMatching(std::int32_t handle, CanMessage* frame, std::uint32_t code,
                          std::uint32_t mask) {
  // A frame that does not match is consumed all the same.
  return ReceiveDirect(handle, frame) != 0 && ((frame->Id ^ code) & mask) == 0 ? 1 : 0;
}

// Puts a frame in the card's transmit ring, in the high-priority one when asked; card.Write's bool
// becomes 1 or 0.
int WriteBuffered(std::int32_t handle, CanMessage* frame, bool highPriority) {
  if (!AllGiven(frame)) return 0;
  return WithCard(handle, [&](CanCard& card) { return card.Write(frame, highPriority) ? 1 : 0; });
}

}  // namespace

extern "C" {

// Both the handle out-value and the settings must be given before the card is opened.
int OpenCard(std::int32_t* card, std::int32_t interfaceType, const InterfaceSettings* settings) {
  if (!AllGiven(card, settings)) return 0;
  return OpenCanCard(card, interfaceType, *settings);
}

// The settings start zeroed, so fields not copied below reach the back-end as 0.
int OpenInterface(std::int32_t* card, const InterfaceConfiguration* configuration) {
  if (!AllGiven(card, configuration)) return 0;
  // The reserved words are not carried to the back-end.
  InterfaceSettings settings{};
  settings.Port = configuration->Port;
  settings.Irq = configuration->Irq;
  settings.ComPort = configuration->ComPort;
  settings.ComBaud = configuration->ComBaud;
  settings.SubType = configuration->SubType;
  settings.Number = configuration->Number;
  // Copies as many bytes as settings.AccessPoint holds, so the configuration's field is read to
  // that full size.
  std::memcpy(settings.AccessPoint, configuration->AccessPoint, sizeof settings.AccessPoint);
  return OpenCanCard(card, configuration->InterfaceType, settings);
}

// Both names close the same way.
int CloseCard(std::int32_t card) { return CloseCanCard(card); }
int CloseInterface(std::int32_t card) { return CloseCanCard(card); }
// Nothing is loaded, and success is reported.
int LoadDriver() { return 1; }

// Closes every open card; the result is 1 whatever the cards report.
int UnloadDriver() {
  CloseAllCanCards();
  return 1;
}

// The library keeps no settings of its own.
int SetRegistryPath(const char*) { return 0; }

// Sends straight through the back-end, not through the card's transmit rings.
int CAN_Transmit(std::int32_t card, const CanMessage* frame) {
  if (!AllGiven(frame)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.Backend().Transmit(c.Handle(), *frame); });
}

int CAN_Receive(std::int32_t card, CanMessage* frame) {
  if (!AllGiven(frame)) return 0;
  return ReceiveDirect(card, frame);
}

// The card is checked up front: an unknown handle returns 0 without setting a last error, which
// would otherwise keep the polling loop going for the whole time-out.
int CAN_Read_Wait(std::int32_t card, CanMessage* frame, std::uint32_t timeoutMs) {
  if (!AllGiven(frame) || FindCard(card) == nullptr) return 0;
  return PollingRead(timeoutMs, [&] { return ReceiveDirect(card, frame); });
}

// Reads once, without waiting.
int CAN_Read_ID(std::int32_t card, CanMessage* frame, std::uint32_t code, std::uint32_t mask) {
  if (!AllGiven(frame)) return 0;
  return ReceiveDirectMatching(card, frame, code, mask);
}

// Every non-matching frame uses up one of the tries.
int CAN_Read_ID_Wait(std::int32_t card, CanMessage* frame, std::uint32_t code, std::uint32_t mask,
                     std::uint32_t timeoutMs) {
  if (!AllGiven(frame) || FindCard(card) == nullptr) return 0;
  return PollingRead(timeoutMs, [&] { return ReceiveDirectMatching(card, frame, code, mask); });
}

// Writing with a wait is not offered: nothing is sent.
int CAN_Write_Wait(std::int32_t, const CanMessage*, std::uint32_t) { return 0; }
int CAN_Write_Wait_Buffered(std::int32_t, const CanMessage*, std::uint32_t) { return 0; }

// For a known card this always reports 1.
int SetBufferedMode(std::int32_t card, std::int32_t on) {
  return WithCard(card, [&](CanCard& c) {
    c.SetBuffered(on != 0);
    return 1;
  });
}

int CAN_RegisterBufferedReceiveEvent(std::int32_t card, platform::Handle event, std::int32_t enable) {
  return WithCard(card, [&](CanCard& c) {
    // Disabling stores 0, so the card keeps no event at all.
    c.SetBufferedReceiveEvent(enable != 0 ? event : 0);
    return 1;
  });
}

// The two writers differ only in the priority flag they pass.
int CAN_Write_Buffered(std::int32_t card, CanMessage* frame) { return WriteBuffered(card, frame, false); }
int CAN_Write_Buffered_HP(std::int32_t card, CanMessage* frame) { return WriteBuffered(card, frame, true); }

// Reports 1 whatever the transmit pass does.
int Check_CanTx(std::int32_t card) {
  return WithCard(card, [](CanCard& c) {
    c.RunTransmitPass();
    return 1;
  });
}

// The result follows the receive pass's bool.
int Check_CanRx(std::int32_t card) {
  return WithCard(card, [](CanCard& c) { return c.RunReceivePass() ? 1 : 0; });
}

// Reads from the card's generic ring, not from the back-end.
int CAN_Read_Buffered(std::int32_t card, CanMessage* frame) {
  if (!AllGiven(frame)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.ReadGeneric(frame); });
}

int CAN_Read_ID_Buffered(std::int32_t card, CanMessage* frame, std::uint32_t code, std::uint32_t mask) {
  if (!AllGiven(frame)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.ReadGenericMatching(code, mask, frame); });
}

// Each try calls CAN_Read_Buffered, which repeats the null check and card lookup.
int CAN_Read_Wait_Buffered(std::int32_t card, CanMessage* frame, std::uint32_t timeoutMs) {
  if (!AllGiven(frame) || FindCard(card) == nullptr) return 0;
  return BufferedWaitingRead(card, timeoutMs, [&] { return CAN_Read_Buffered(card, frame); });
}

int CAN_Read_ID_Wait_Buffered(std::int32_t card, CanMessage* frame, std::uint32_t code,
                              std::uint32_t mask, std::uint32_t timeoutMs) {
  if (!AllGiven(frame) || FindCard(card) == nullptr) return 0;
  return BufferedWaitingRead(card, timeoutMs, [&] { return CAN_Read_ID_Buffered(card, frame, code, mask); });
}

// The new queue's number is written through queue.
int CreateQueue(std::int32_t card, std::uint32_t code, std::uint32_t mask, std::int32_t* queue) {
  if (!AllGiven(queue)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.CreateQueue(code, mask, queue); });
}

// Places a frame in the numbered queue of that card.
int QueueMessage(std::int32_t card, const CanMessage* frame, std::uint32_t queue) {
  if (!AllGiven(frame)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.QueueMessage(*frame, queue); });
}

// Places a frame in the card's generic ring.
int QueueGenericMessage(std::int32_t card, const CanMessage* frame) {
  if (!AllGiven(frame)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.QueueGeneric(*frame); });
}

// Reads the next frame of one numbered queue.
int CAN_Read_Buffered_Queue(std::int32_t card, CanMessage* frame, std::uint32_t queue) {
  if (!AllGiven(frame)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.ReadQueue(queue, frame); });
}

// Reads a frame of one numbered queue that matches code and mask.
int CAN_Read_ID_Buffered_Queue(std::int32_t card, CanMessage* frame, std::uint32_t code,
                               std::uint32_t mask, std::uint32_t queue) {
  if (!AllGiven(frame)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.ReadQueueMatching(queue, code, mask, frame); });
}

int CAN_Read_ID_Wait_Buffered_Queue(std::int32_t card, CanMessage* frame, std::uint32_t code,
                                    std::uint32_t mask, std::uint32_t timeoutMs,
                                    std::uint32_t queue) {
  // A queue number out of range is refused before any wait starts, rather than failing every try
  // until the deadline.
  if (!AllGiven(frame) || FindCard(card) == nullptr || queue >= kCanRxQueueCount) return 0;
  return BufferedWaitingRead(card, timeoutMs,
                             [&] { return CAN_Read_ID_Buffered_Queue(card, frame, code, mask, queue); });
}

int CAN_SetOnline(std::int32_t card, std::int32_t on) {
  return WithCard(card, [&](CanCard& c) {
    // The on flag goes to the back-end as a 32-bit value, so any nonzero value asks for online.
    const int result = c.Backend().Apply(c.Handle(), CanSetting::kOnline, static_cast<std::uint32_t>(on));
    // A vanished interface refuses this; one that was only off its bus is back.
    if (result != 0 && on != 0) c.NoteBackOnBus();
    return result;
  });
}
// The getters below use QueryValue and the setters use ApplySetting, one query or setting each.
int CAN_GetOnline(std::int32_t card, std::int32_t* on) { return QueryValue(card, CanQuery::kOnline, on); }
int CAN_SetBaud(std::int32_t card, std::uint32_t bitRate) {
  return ApplySetting(card, CanSetting::kBaud, bitRate);
}
int CAN_GetBaud(std::int32_t card, std::uint32_t* bitRate) {
  return QueryValue(card, CanQuery::kBaud, bitRate);
}
int CAN_SetId(std::int32_t card, std::int32_t macId) {
  return ApplySetting(card, CanSetting::kId, static_cast<std::uint32_t>(macId));
}
int CAN_AddFilter(std::int32_t card, std::uint32_t identifier) {
  return ApplySetting(card, CanSetting::kAddFilter, identifier);
}
int CAN_RemoveFilter(std::int32_t card, std::uint32_t identifier) {
  return ApplySetting(card, CanSetting::kRemoveFilter, identifier);
}
int CAN_RegisterReceiveEvent(std::int32_t card, platform::Handle event, std::int32_t enable) {
  return WithCard(card, [&](CanCard& c) {
    return c.Backend().RegisterReceiveEvent(c.Handle(), event, enable);
  });
}
int CAN_Set_TimeStampMode(std::int32_t card, std::int32_t mode) {
  return ApplySetting(card, CanSetting::kTimeStampMode, static_cast<std::uint32_t>(mode));
}
int CAN_Reset(std::int32_t card) {
  return WithCard(card, [](CanCard& c) { return c.Backend().Reset(c.Handle()); });
}

int CAN_GetGlobalMaskShort(std::int32_t card, std::int32_t* value) {
  return QueryValue(card, CanQuery::kGlobalMaskShort, value);
}
int CAN_GetGlobalMaskLong(std::int32_t card, std::int32_t* value) {
  return QueryValue(card, CanQuery::kGlobalMaskLong, value);
}
int CAN_GetLastMessageMask(std::int32_t card, std::int32_t* value) {
  return QueryValue(card, CanQuery::kLastMessageMask, value);
}
// The object number is read through a pointer; value is written only when the back-end succeeds.
int CAN_GetMessageArbitration(std::int32_t card, const std::int32_t* object, std::int32_t* value) {
  if (!AllGiven(object, value)) return 0;
  return WithCard(card, [&](CanCard& c) {
    std::uint32_t wide = 0;
    const int result = c.Backend().GetMessageArbitration(c.Handle(), *object, &wide);
    if (result != 0) *value = static_cast<std::int32_t>(wide);
    return result;
  });
}
int CAN_GetBrp(std::int32_t card, std::int32_t* value) { return QueryValue(card, CanQuery::kBrp, value); }
int CAN_GetSjw(std::int32_t card, std::int32_t* value) { return QueryValue(card, CanQuery::kSjw, value); }
int CAN_GetTSeg1(std::int32_t card, std::int32_t* value) {
  return QueryValue(card, CanQuery::kTSeg1, value);
}
int CAN_GetTSeg2(std::int32_t card, std::int32_t* value) {
  return QueryValue(card, CanQuery::kTSeg2, value);
}

int CAN_SetGlobalMaskShort(std::int32_t card, std::int32_t value) {
  return ApplySetting(card, CanSetting::kGlobalMaskShort, static_cast<std::uint32_t>(value));
}
int CAN_SetGlobalMaskLong(std::int32_t card, std::int32_t value) {
  return ApplySetting(card, CanSetting::kGlobalMaskLong, static_cast<std::uint32_t>(value));
}
int CAN_SetLastMessageMask(std::int32_t card, std::int32_t value) {
  return ApplySetting(card, CanSetting::kLastMessageMask, static_cast<std::uint32_t>(value));
}
// The object number is passed by value here, unlike in the getter.
int CAN_SetMessageArbitration(std::int32_t card, std::int32_t object, std::int32_t value) {
  return WithCard(card, [&](CanCard& c) {
    return c.Backend().SetMessageArbitration(c.Handle(), object, static_cast<std::uint32_t>(value));
  });
}
int CAN_SetBrp(std::int32_t card, std::int32_t value) {
  return ApplySetting(card, CanSetting::kBrp, static_cast<std::uint32_t>(value));
}
int CAN_SetSjw(std::int32_t card, std::int32_t value) {
  return ApplySetting(card, CanSetting::kSjw, static_cast<std::uint32_t>(value));
}
int CAN_SetTSeg1(std::int32_t card, std::int32_t value) {
  return ApplySetting(card, CanSetting::kTSeg1, static_cast<std::uint32_t>(value));
}
int CAN_SetTSeg2(std::int32_t card, std::int32_t value) {
  return ApplySetting(card, CanSetting::kTSeg2, static_cast<std::uint32_t>(value));
}

// This and the version and error-text calls go straight to the back-end once the card is found.
int FirmwareUpgrade(std::int32_t card) {
  return WithCard(card, [](CanCard& c) { return c.Backend().FirmwareUpgrade(c.Handle()); });
}
// Both out-values must be given, even if only one is wanted.
int Hardware_Version(std::int32_t card, std::int32_t* major, std::int32_t* minor) {
  if (!AllGiven(major, minor)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.Backend().HardwareVersion(c.Handle(), major, minor); });
}
int Firmware_Version(std::int32_t card, std::int32_t* major, std::int32_t* minor) {
  if (!AllGiven(major, minor)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.Backend().FirmwareVersion(c.Handle(), major, minor); });
}
// The back-end writes the error text into the caller's buffer, whose size is not passed on.
int GetErrorBuf(std::int32_t card, char* text) {
  if (!AllGiven(text)) return 0;
  return WithCard(card, [&](CanCard& c) { return c.Backend().ErrorText(c.Handle(), text); });
}

// The typed getters and setters differ only in the width they pass.
int Parameter_Get_USIGN8(std::int32_t card, std::uint16_t number, std::uint8_t* value) {
  return GetParameterValue(card, number, ParameterWidth::kU8, value);
}
int Parameter_Get_USIGN16(std::int32_t card, std::uint16_t number, std::uint16_t* value) {
  return GetParameterValue(card, number, ParameterWidth::kU16, value);
}
int Parameter_Get_USIGN32(std::int32_t card, std::uint16_t number, std::uint32_t* value) {
  return GetParameterValue(card, number, ParameterWidth::kU32, value);
}
// Length and buffer are both handed to the back-end, which fills them.
int Parameter_Get_ARRAY(std::int32_t card, std::uint16_t number, std::uint8_t* length,
                        std::uint8_t* buffer) {
  if (!AllGiven(length, buffer)) return 0;
  return WithCard(card, [&](CanCard& c) {
    return c.Backend().GetParameterArray(c.Handle(), number, length, buffer);
  });
}
int Parameter_Set_USIGN8(std::int32_t card, std::uint16_t number, std::uint8_t value) {
  return SetParameterValue(card, number, ParameterWidth::kU8, value);
}
int Parameter_Set_USIGN16(std::int32_t card, std::uint16_t number, std::uint16_t value) {
  return SetParameterValue(card, number, ParameterWidth::kU16, value);
}
int Parameter_Set_USIGN32(std::int32_t card, std::uint16_t number, std::uint32_t value) {
  return SetParameterValue(card, number, ParameterWidth::kU32, value);
}
int Parameter_Set_ARRAY(std::int32_t card, std::uint16_t number, std::uint32_t length,
                        const std::uint8_t* buffer) {
  // An empty array may come with a null buffer.
  if (length > 0 && !AllGiven(buffer)) return 0;
  return WithCard(card, [&](CanCard& c) {
    return c.Backend().SetParameterArray(c.Handle(), number, length, buffer);
  });
}

// Level 0 names this library and needs no open card; higher levels go to the back-end one lower,
// so level 2 asks it for level 1.
int DLL_Name(std::int32_t card, std::int32_t level, char* name) {
  if (!AllGiven(name)) return 0;
  if (level == 0) {
    // The name buffer must hold the eight bytes of this text with its terminator.
    std::strcpy(name, "VRK_CAN");
    return 1;
  }
  return WithCard(card, [&](CanCard& c) { return c.Backend().DllName(level - 1, name); });
}

// Levels work as in DLL_Name; level 0 reports kVersionMajor and kVersionMinor.
int DLL_Version(std::int32_t card, std::int32_t level, std::int32_t* major, std::int32_t* minor) {
  if (!AllGiven(major, minor)) return 0;
  if (level == 0) {
    *major = kVersionMajor;
    *minor = kVersionMinor;
    return 1;
  }
  return WithCard(card, [&](CanCard& c) { return c.Backend().DllVersion(level - 1, major, minor); });
}

// These configuration calls are forwarded whole through CallCanConfig, with no checks here.
int CANConfigurationWindow(InterfaceConfiguration* configuration, CANConfiguration* network) {
  return CallCanConfig(&CanConfigApi::CANConfigurationWindow, configuration, network);
}
int SaveConfiguration(const char* baseKey, InterfaceConfiguration* configuration,
                      CANConfiguration* network) {
  return CallCanConfig(&CanConfigApi::SaveConfiguration, baseKey, configuration, network);
}
int ReadConfiguration(const char* baseKey, InterfaceConfiguration* configuration,
                      CANConfiguration* network) {
  return CallCanConfig(&CanConfigApi::ReadConfiguration, baseKey, configuration, network);
}
int GetInterfaceName(std::int32_t interfaceType, char* name) {
  return CallCanConfig(&CanConfigApi::GetInterfaceName, interfaceType, name);
}
int VersionInformationWindow(std::int32_t card) {
  return CallCanConfig(&CanConfigApi::VersionInformationWindow, card);
}

// The interface type picks a dialog: QX240 and IXXAT have their own, SST and AB use the
// configuration library, and any other type gives 0 without setting a last error.
int HardwareConfigurationWindow(InterfaceConfiguration* configuration) {
  if (!AllGiven(configuration)) return 0;
  switch (configuration->InterfaceType) {
    case CAN_INTERFACE_QX240: return Qx240HardwareConfigurationWindow(configuration);
    case CAN_INTERFACE_SST_CAN2A:
      return CallCanConfig(&CanConfigApi::SST_CAN2A_HardwareConfigurationWindow, configuration);
    case CAN_INTERFACE_AB_KFD:
      return CallCanConfig(&CanConfigApi::AB_KFD1770_HardwareConfigurationWindow, configuration);
    case CAN_INTERFACE_IXXAT_VCI: return IxxatHardwareConfigurationWindow(configuration);
    default: return 0;
  }
}

}  // extern "C"
