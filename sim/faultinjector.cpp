/*
 * Keeps an ordered list of active faults, each with a predicate and an optional use count, and
 * applies them to one frame at a time in Apply. Inflict changes the frame for corruption and
 * records drops, delays and duplication in a FaultOutcome for the caller to act on. Faults whose
 * count runs out are removed as they fire.
 */
#include "sim/faultinjector.h"

#include <algorithm>
#include <utility>

namespace sim {

Fault Fault::Drop(FramePredicate matches, unsigned times) {
  // Fields follow Fault's declaration order: kind, matches, bit, delay, times.
  return {Kind::Drop, std::move(matches), 0, {}, times};
}

Fault Fault::Corrupt(FramePredicate matches, unsigned bit, unsigned times) {
  return {Kind::Corrupt, std::move(matches), bit, {}, times};
}

Fault Fault::Delay(FramePredicate matches, std::chrono::microseconds delay, unsigned times) {
  return {Kind::Delay, std::move(matches), 0, delay, times};
}

Fault Fault::Duplicate(FramePredicate matches, std::chrono::microseconds copyDelay, unsigned times) {
  return {Kind::Duplicate, std::move(matches), 0, copyDelay, times};
}

FramePredicate AnyFrame() {
  return [](const CanFrame&, PeerId) { return true; };
}

FramePredicate WithId(std::uint32_t id) {
  return [id](const CanFrame& frame, PeerId) { return frame.id == id; };
}

FramePredicate FromSender(PeerId sender) {
  return [sender](const CanFrame&, PeerId from) { return from == sender; };
}

namespace {

// Applies one matching fault; false when it cannot act on this frame.
bool Inflict(const Fault& fault, CanFrame& frame, FaultOutcome& outcome) {
  switch (fault.kind) {
    case Fault::Kind::Drop:
      outcome.dropped = true;
      return true;
    case Fault::Kind::Corrupt: {
      const unsigned dataBits = static_cast<unsigned>(frame.Payload().size()) * 8;
      if (dataBits == 0) return false;
      // A 3-byte payload has 24 bits, so bit 30 becomes bit 6, the 0x40 bit of byte 0.
      const unsigned bit = fault.bit % dataBits;
      frame.data[bit / 8] ^= static_cast<std::uint8_t>(1U << (bit % 8));
      outcome.corrupted = true;
      return true;
    }
    case Fault::Kind::Delay:
      // Delays from several matching faults add up, while a later matching Duplicate replaces the
      // copy delay set by an earlier one.
      outcome.delay += fault.delay;
      return true;
    case Fault::Kind::Duplicate:
      outcome.duplicated = true;
      outcome.copyDelay = fault.delay;
      return true;
  }
  return false;
}

}  // namespace

FaultId FaultInjector::Add(Fault fault) {
  const FaultId id = nextId_++;
  active_.push_back({id, std::move(fault)});
  return id;
}

bool FaultInjector::Remove(FaultId id) {
  return std::erase_if(active_, [id](const Active& active) { return active.id == id; }) != 0;
}

void FaultInjector::Clear() { active_.clear(); }

FaultOutcome FaultInjector::Apply(CanFrame& frame, PeerId sender) {
  FaultOutcome outcome;
  for (auto it = active_.begin(); it != active_.end() && !outcome.dropped;) {
    Fault& fault = it->fault;
    const bool acted = fault.matches && fault.matches(frame, sender) && Inflict(fault, frame, outcome);
    // Only a fault that acted spends one of its times, so a Corrupt fault meeting an empty frame
    // keeps its count; a fault with times 0 never retires.
    const bool usedUp = acted && fault.times != 0 && --fault.times == 0;
    it = usedUp ? active_.erase(it) : it + 1;
  }
  return outcome;
}

}  // namespace sim
