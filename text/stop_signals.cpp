#include "text/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace tp::stopping {

namespace {

// Everything below is read by the signal handler: fixed storage and lock-free
// atomics only, and in the handler only async-signal-safe calls.
constexpr int kSlots = 64;
constexpr std::size_t kNameMax = 256;
constexpr int kFree = -1, kFilling = -2;

struct Slot {
  std::atomic<int> folder{kFree};  // the folder's descriptor once the name is complete
  char name[kNameMax];
};
Slot slots[kSlots];

std::atomic<int> sections{0};   // sections open, on all threads
std::atomic<int> pending{0};    // the stop signal that arrived, or 0
std::atomic<bool> ending{false};  // the process is being ended
std::atomic<const char*> what{nullptr};
std::atomic<const char*> outcome{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free,
              "read by a signal handler");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kCount = sizeof kSignals / sizeof kSignals[0];

void say(const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t put = ::write(2, text, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    left -= static_cast<std::size_t>(put);
  }
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT, Ctrl-C";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "sygnał";
  }
}

[[noreturn]] void sleepForever() {
  for (;;) ::pause();
}

// Removes the temporaries, says so and ends the process by the signal.
// Called by the handler, or at the end of the section the signal waited
// for; whoever comes second waits for the first to end the process.
[[noreturn]] void endBy(int signal) noexcept {
  // No stop signal on this thread from here: its handler would find the
  // process being ended and wait for ever, here, for itself.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int s : kSignals) sigaddset(&stops, s);
  ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  if (ending.exchange(true)) sleepForever();
  // A section begun on another thread meanwhile is let finish.
  while (sections.load() > 0) {
    const timespec ms{0, 1000000};
    ::nanosleep(&ms, nullptr);
  }
  for (Slot& s : slots) {
    const int folder = s.folder.load();
    if (folder >= 0) ::unlinkat(folder, s.name, 0);
  }
  if (const char* w = what.load()) {
    say(w);
    say(" (");
    say(signalName(signal));
    say(").\n");
    if (const char* o = outcome.load()) {
      say(o);
      say("\n");
    }
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

extern "C" void onStopSignal(int signal) {
  const int saved = errno;
  pending.store(signal);
  // Inside a section the section's end acts (it reads pending after it has
  // left): one of the two sees the other.
  if (sections.load() == 0) endBy(signal);
  errno = saved;
}

struct sigaction previous[kCount];

}  // namespace

Section::Section() noexcept {
  sections.fetch_add(1);
  if (ending.load()) {
    // The process is being ended: nothing new is begun.
    sections.fetch_sub(1);
    sleepForever();
  }
}

Section::~Section() {
  if (sections.fetch_sub(1) == 1) {
    if (const int s = pending.load(); s != 0) endBy(s);
  }
}

void addTemporary(int folderFd, std::string_view name) noexcept {
  if (folderFd < 0 || name.empty() || name.size() >= kNameMax) return;
  for (Slot& s : slots) {
    int expected = kFree;
    if (!s.folder.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(s.name, name.data(), name.size());
    s.name[name.size()] = '\0';
    s.folder.store(folderFd);
    return;
  }
}

void dropTemporary(int folderFd, std::string_view name) noexcept {
  if (folderFd < 0) return;
  for (Slot& s : slots)
    if (s.folder.load() == folderFd && name == s.name) {
      s.folder.store(kFree);
      return;
    }
}

void setStopOutcome(const char* text) noexcept { outcome.store(text); }

StopSignals::StopSignals(const char* heading) {
  what.store(heading);
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  // One stop signal at a time on a thread: another kind does not break
  // into the handler.
  sigemptyset(&sa.sa_mask);
  for (const int s : kSignals) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = SA_RESETHAND | SA_RESTART;
  for (std::size_t k = 0; k < kCount; ++k) ::sigaction(kSignals[k], &sa, &previous[k]);
}

StopSignals::~StopSignals() {
  for (std::size_t k = 0; k < kCount; ++k) ::sigaction(kSignals[k], &previous[k], nullptr);
  what.store(nullptr);
  outcome.store(nullptr);
}

}  // namespace tp::stopping
