/*
 * Runs the Qt application beneath the framework's application object: Initialize creates or
 * borrows it, Run shows the main form and spins an event loop, and Shutdown destroys the owned
 * forms and then the Qt application it created. Run and modal loops register their QEventLoop in
 * loops_ so Terminate can exit them all. Guard and HandleException sort any thrown exception by
 * type and hand it to OnException or a message box.
 */
#include "framework/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/services.h"
#include "framework/thread.h"
#include "framework/windowstyle.h"

TApplication* Application = new TApplication();

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() { Shutdown(); }

void TApplication::Initialize() {
  static char name[] = "flashwright";
  // argv_ ends in a null pointer, and argc_ is a member because QApplication keeps a reference to
  // argc and argv for its whole life.
  argv_ = {name, nullptr};
  argc_ = 1;
  Initialize(argc_, argv_.data());
}

void TApplication::Initialize(int& argc, char** argv) {
  // A Qt application that already exists is used but not owned, so Shutdown leaves it alone.
  if (!QApplication::instance()) ownQt_ = std::make_unique<QApplication>(argc, argv);
  IsWindowThread();
  // Once per Qt application: the faces and the style stay for its life.
  if (fontsFor_ != QApplication::instance()) {
    fontsFor_ = QApplication::instance();
    RegisterWindowFonts();
    QApplication::setStyle(new TWindowStyle);
  }
  terminated_ = false;
}

void TApplication::Shutdown() {
  // Work queued for the window thread is done, not lost: what was queued
  // before the end, then what destroying the windows queued.
  CheckSynchronize();
  DestroyComponents();
  CheckSynchronize();
  mainForm_ = nullptr;
  // Forgetting the application only when it was ours lets a later Initialize register fonts and
  // style again on the new one.
  if (ownQt_) fontsFor_ = nullptr;
  ownQt_.reset();
}

void TApplication::SetTitle(const AnsiString& title) {
  title_ = title;
  if (QApplication::instance()) QApplication::setApplicationDisplayName(QString::fromStdString(title));
}

void TApplication::Run() {
  if (!mainForm_ || terminated_) return;
  mainForm_->Show();
  QEventLoop loop;
  PushModalLoop(&loop);
  while (!terminated_) loop.exec();
  PopModalLoop(&loop);
}

void TApplication::Terminate() {
  terminated_ = true;
  // Every registered loop, nested modal ones included, is exited; each owner decides from
  // terminated_ whether to enter it again.
  for (QEventLoop* loop : loops_) loop->exit();
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  CheckSynchronize();
}

void TApplication::HandleMessage() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::UpdateScreen() {
  if (!QApplication::instance() || !IsWindowThread()) return;
  constexpr QEventLoop::ProcessEventsFlags kNoInput = QEventLoop::ExcludeUserInputEvents;
  QCoreApplication::processEvents(kNoInput);
  // A window system with a window manager reports an uncovered area only
  // after the manager has taken the closed window's frame away; the
  // offscreen and minimal platforms have nothing to report.
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return;
  constexpr int kWindowManagerMs = 50;
  QEventLoop settle;
  // The timer ends the settle loop after kWindowManagerMs, and user input stays excluded
  // meanwhile.
  QTimer::singleShot(kWindowManagerMs, &settle, &QEventLoop::quit);
  settle.exec(kNoInput);
}

void TApplication::Guard(TObject* sender, const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (...) {
    HandleException(sender);
  }
}

void TApplication::HandleException(TObject* sender) noexcept {
  try {
    try {
      // Rethrowing the exception being handled lets the clauses below sort it by type.
      throw;
    } catch (const Exception& e) {
      if (OnException) OnException(sender, e);
      else ShowException(e.Message);
    } catch (const std::exception& e) {
      if (OnException) OnException(sender, e);
      else ShowException(e.what());
    } catch (...) {
      // A thrown value of any other type has no std::exception to give OnException, so it is
      // always shown.
      ShowException("Unknown exception");
    }
  } catch (...) {
    // The display itself failed; nothing more can be shown.
  }
}

void TApplication::ShowException(const AnsiString& message) {
  AnsiString text = message;
  // "Port not found" is shown as "Port not found."; an empty message stays empty.
  if (!text.empty() && text.back() != '.') text += '.';
  Services().MessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

void TApplication::SetHint(const AnsiString& hint) {
  // Setting the same hint again does not fire OnHint.
  if (hint_ == hint) return;
  hint_ = hint;
  if (OnHint) OnHint(this);
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
  return Services().MessageBox(text, caption, flags);
}

void TApplication::PushModalLoop(QEventLoop* loop) { loops_.push_back(loop); }

void TApplication::PopModalLoop(QEventLoop* loop) {
  // Removes every entry of that loop; a loop never pushed leaves the list unchanged.
  loops_.erase(std::remove(loops_.begin(), loops_.end(), loop), loops_.end());
}

void TApplication::FormDestroyed(TForm* form) {
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Dropping the reference keeps Run from showing a form that is being removed.
  if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

AnsiString GetShortHint(const AnsiString& hint) {
  const size_t bar = hint.find('|');
  // "Open|Opens a file" gives "Open" here and "Opens a file" from GetLongHint; without a bar both
  // return the whole hint.
  return bar == AnsiString::npos ? hint : hint.substr(0, bar);
}

AnsiString GetLongHint(const AnsiString& hint) {
  const size_t bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(bar + 1);
}
