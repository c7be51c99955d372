#pragma once
// What the program tells under "Cannot Open Interface": which interface of
// the settings could not be opened or was lost (its port, card or board)
// and what to check, read from the interface record.
#include <string>

#include "records/interfaceconfiguration.h"

// What is said when the stored interface settings cannot be read: that, and
// the cause on the lines below.
std::string SettingsUnreadable(const std::string& cause);

// One line naming the interface and what to check; for a record that names
// no interface, why (the settings file, when it is damaged).
std::string InterfaceCause(const InterfaceConfiguration& record);

// The record names an interface to open: a port, a card, a board or an
// access point.
bool InterfaceConfigured(const InterfaceConfiguration& record);

// The line for the program's network library that could not be loaded.
std::string LibraryCause(const char* libraryName);

// The message under its first line: "Cannot Open Interface" and the cause.
std::string CannotOpenInterface(const std::string& cause);

// The line of a network library's binding: the library itself when it
// could not be loaded, else its interface.
template <class Binding>
std::string InterfaceCheckText(Binding& binding) {
  return binding.Loaded() ? InterfaceCause(binding.Interface()) : LibraryCause(Binding::kLibraryName);
}
// The message of a network library's binding whose interface did not open.
template <class Binding>
std::string OpenFailureText(Binding& binding) {
  return CannotOpenInterface(InterfaceCheckText(binding));
}
