// wx_gui_thread.cpp  Calls carried over to the GUI thread through wxApp::CallAfter.
#include "wx_gui_thread.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace qx::wxgui {
namespace {

std::atomic<bool> g_serving{false};

struct PendingCall {
  std::mutex mutex;
  std::condition_variable cv;
  bool started = false, done = false, abandoned = false;
  const std::function<void()> *fn = nullptr;
};

}  // namespace

void SetServing(bool serving) { g_serving = serving; }
bool Serving() { return g_serving; }

bool Call(const std::function<void()> &fn, std::optional<std::chrono::milliseconds> timeout) {
  if (wxIsMainThread()) {
    fn();
    return true;
  }
  if (!g_serving || !wxTheApp) return false;
  auto call = std::make_shared<PendingCall>();
  call->fn = &fn;
  wxTheApp->CallAfter([call] {
    {
      std::lock_guard<std::mutex> lock(call->mutex);
      if (call->abandoned) return;
      call->started = true;
    }
    (*call->fn)();
    std::lock_guard<std::mutex> lock(call->mutex);
    call->done = true;
    call->cv.notify_all();
  });
  const auto deadline = timeout ? std::chrono::steady_clock::now() + *timeout
                                : std::chrono::steady_clock::time_point::max();
  std::unique_lock<std::mutex> lock(call->mutex);
  for (;;) {
    if (call->done) return true;
    // Once started, the GUI thread is answering: wait for the end whatever the timeout.
    if (!call->started && (!g_serving || std::chrono::steady_clock::now() >= deadline)) {
      call->abandoned = true;
      return false;
    }
    call->cv.wait_for(lock, std::chrono::milliseconds(20));
  }
}

}  // namespace qx::wxgui
